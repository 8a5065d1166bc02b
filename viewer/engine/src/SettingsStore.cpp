#include "engine/SettingsStore.h"

#include <QSettings>
#include <QString>

namespace {

QSettings OpenStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quillmoor"),
                     QStringLiteral("Setscape"));
}

const SettingInfo& InfoOf(SettingId id)
{
    for (const SettingInfo& info : kSettings)
        if (info.id == id)
            return info;
    return kSettings.front();
}

QString KeyOf(const SettingInfo& info)
{
    return QString::fromLatin1(info.name.data(), (qsizetype)info.name.size());
}

std::uint32_t ReadPattern(QSettings& store, const SettingInfo& info)
{
    const QVariant v = store.value(KeyOf(info));
    if (!v.isValid() || v.typeId() == QMetaType::QStringList)
        return info.defaultPattern;
    const QByteArray text = v.toString().toUtf8();
    const auto pattern = ParseStoredPattern(std::string_view(text.constData(), text.size()));
    return pattern ? *pattern : info.defaultPattern;
}

}  // namespace

std::uint32_t ReadSettingPattern(SettingId id)
{
    QSettings store = OpenStore();
    return ReadPattern(store, InfoOf(id));
}

void LoadSettings(RenderState& state)
{
    QSettings store = OpenStore();
    for (const SettingInfo& info : kSettings) {
        const std::uint32_t p = ReadPattern(store, info);
        switch (info.id) {
        case SettingId::InColor: state.m_inColor = p; break;
        case SettingId::OutColor: state.m_outColor = p; break;
        case SettingId::Force24: state.m_force24 = (std::int32_t)p; break;
        case SettingId::ZoomRate: state.m_zoomRate = (std::int32_t)p; break;
        case SettingId::MaxIter: state.m_maxIter = (std::int32_t)p; break;
        case SettingId::WindowSize: state.m_size = (std::int32_t)p; break;
        }
    }
    state.m_size = ClampWindowSize(state.m_size);
    state.m_halfSize = state.m_size / 2;
    UpdateColorSteps(state);
}

std::int32_t ReadWindowSize()
{
    return ClampWindowSize((std::int32_t)ReadSettingPattern(SettingId::WindowSize));
}

void WriteSettings(const RenderState& state)
{
    QSettings store = OpenStore();
    for (const SettingInfo& info : kSettings) {
        std::uint32_t p = 0;
        switch (info.id) {
        case SettingId::InColor: p = state.m_inColor; break;
        case SettingId::OutColor: p = state.m_outColor; break;
        case SettingId::Force24: p = (std::uint32_t)state.m_force24; break;
        case SettingId::ZoomRate: p = (std::uint32_t)state.m_zoomRate; break;
        case SettingId::MaxIter: p = (std::uint32_t)state.m_maxIter; break;
        case SettingId::WindowSize: p = (std::uint32_t)state.m_size; break;
        }
        store.setValue(KeyOf(info), (qulonglong)p);
    }
    store.sync();
}
