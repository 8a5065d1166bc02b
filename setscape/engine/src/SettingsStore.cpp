// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The store's file, where QSettings keeps it for the user scope on XDG
// platforms. Computed here because QSettings reads the file already when
// it is constructed.
QString StoreFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillmoor/Setscape.conf");
}

// Whether `file` is absent or a regular file. A pipe there would keep
// QSettings's or QLockFile's open() waiting for a writer, a device would be
// read as settings, and a write would replace either by a file. The file
// is opened without waiting, and what was opened is looked at, a link
// followed.
bool AbsentOrRegular(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd >= 0) {
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        ::close(fd);
        return regular;
    }
    // Not opened (absent, or unreadable, which QSettings reads as empty):
    // only its kind is looked at.
    return ::stat(path.constData(), &st) != 0 || S_ISREG(st.st_mode);
}

// Whether every file QSettings reads for the store is absent or regular:
// the store's file and the organization's, in the user's and in the
// system's folders. Anything else gives the defaults and is never written.
bool StoreFilesUsable()
{
    if (!AbsentOrRegular(StoreFile()))
        return false;
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        if (!AbsentOrRegular(dir + QStringLiteral("/Quillmoor/Setscape.conf")) ||
            !AbsentOrRegular(dir + QStringLiteral("/Quillmoor.conf")))
            return false;
    return true;
}

// The store, or null when its file may not be used.
std::unique_ptr<QSettings> OpenStore()
{
    if (!StoreFilesUsable())
        return nullptr;
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Quillmoor"), QStringLiteral("Setscape"));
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

std::uint32_t ReadPattern(const std::unique_ptr<QSettings>& store, const SettingInfo& info)
{
    if (!store)
        return info.defaultPattern;
    const QVariant v = store->value(KeyOf(info));
    if (!v.isValid() || v.typeId() == QMetaType::QStringList)
        return info.defaultPattern;
    const QByteArray text = v.toString().toUtf8();
    const auto pattern = ParseStoredPattern(std::string_view(text.constData(), text.size()));
    return pattern ? *pattern : info.defaultPattern;
}

// How long a write waits for the lock of the store's file before it looks
// at who holds it.
constexpr int kLockWaitMs = 1000;

bool OwnerIsDead(qint64 pid, const QString& host)
{
    if (host != QSysInfo::machineHostName() || pid <= 0)
        return false;
    return ::kill((pid_t)pid, 0) == -1 && errno == ESRCH;
}

// Whether the store's file may be written now. QSettings takes the lock file
// beside it for a write and waits for it without end (a lock it cannot read
// counts as stale only when it is 30 s old, and a live owner's lock that old
// is taken over). The probe waits kLockWaitMs, then removes the lock only
// when its owner cannot be read or is a dead process of this host; any other
// owner keeps it and the write is left out. The probe's own lock is released
// before the caller writes.
bool MayWriteStore(const QString& file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QLockFile would wait in open() for a pipe's writer to read its owner.
    if (!AbsentOrRegular(file + QStringLiteral(".lock")))
        return false;
    QLockFile probe(file + QStringLiteral(".lock"));
    // A lock's age says nothing about its owner.
    probe.setStaleLockTime(0);
    if (probe.tryLock(kLockWaitMs)) {
        probe.unlock();
        return true;
    }
    if (probe.error() != QLockFile::LockFailedError)
        return false;
    qint64 pid = 0;
    QString host, app;
    if (probe.getLockInfo(&pid, &host, &app) && !OwnerIsDead(pid, host))
        return false;
    // The owner may have ended meanwhile and taken its lock away: whether
    // the removal finds a file or not, the lock is taken only if free now.
    probe.removeStaleLockFile();
    if (!probe.tryLock(0))
        return false;
    probe.unlock();
    return true;
}

const QString kColoringKey = QStringLiteral("Coloring");
constexpr const char* kDeepZoomKey = "Deep Zoom";

ColoringMode ReadColoring(const std::unique_ptr<QSettings>& store)
{
    if (!store)
        return ColoringMode::Linear;
    const QVariant v = store->value(kColoringKey);
    if (!v.isValid() || v.typeId() == QMetaType::QStringList)
        return ColoringMode::Linear;
    const QByteArray text = v.toString().toUtf8();
    return ColoringFromName(std::string_view(text.constData(), (std::size_t)text.size()))
        .value_or(ColoringMode::Linear);
}

}  // namespace

std::uint32_t ReadSettingPattern(SettingId id)
{
    const std::unique_ptr<QSettings> store = OpenStore();
    return ReadPattern(store, InfoOf(id));
}

void LoadSettings(RenderState& state)
{
    const std::unique_ptr<QSettings> store = OpenStore();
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
    state.m_coloring = ReadColoring(store);
}

ColoringMode ReadColoringSetting()
{
    return ReadColoring(OpenStore());
}

void WriteColoringSetting(ColoringMode mode)
{
    const std::unique_ptr<QSettings> store = OpenStore();
    if (!store || !MayWriteStore(store->fileName()))
        return;
    const std::string_view name = ColoringName(mode);
    store->setValue(kColoringKey, QString::fromLatin1(name.data(), (qsizetype)name.size()));
    store->sync();
}

bool ReadDeepZoomSetting()
{
    // Read as the six are; the id is not looked at.
    const SettingInfo info{SettingId::MaxIter, kDeepZoomKey, 0u};
    return ReadPattern(OpenStore(), info) != 0;
}

void WriteDeepZoomSetting(bool on)
{
    const std::unique_ptr<QSettings> store = OpenStore();
    if (!store || !MayWriteStore(store->fileName()))
        return;
    store->setValue(QString::fromLatin1(kDeepZoomKey), (qulonglong)(on ? 1u : 0u));
    store->sync();
}

std::int32_t ReadWindowSize()
{
    return ClampWindowSize((std::int32_t)ReadSettingPattern(SettingId::WindowSize));
}

void WriteSettings(const RenderState& state)
{
    const std::unique_ptr<QSettings> store = OpenStore();
    // Nothing is set when the write is left out, so nothing is written when
    // the store goes either.
    if (!store || !MayWriteStore(store->fileName()))
        return;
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
        store->setValue(KeyOf(info), (qulonglong)p);
    }
    store->sync();
}
