#include "ScriptedShareSource.h"

const char* ScriptedShareSource::Keep(Buffer& buffer, const std::optional<std::string>& text)
{
    if (!text)
        return nullptr;
    buffer.texts.push_back(std::make_unique<std::string>(*text));
    return buffer.texts.back()->c_str();
}

std::uint32_t ScriptedShareSource::NetShareEnum(const std::u16string& server,
                                                const ShareInfo2** buffer,
                                                std::uint32_t* entriesRead,
                                                std::uint32_t* totalEntries,
                                                std::uint32_t* resumeHandle)
{
    servers.push_back(server);
    resumeHandlesIn.push_back(*resumeHandle);
    *buffer = nullptr;
    *entriesRead = 0;
    *totalEntries = 0;
    if (m_next >= m_script.size())
        return 2138;  // NERR_WkstaNotStarted: the script ran out
    const ScriptedCall& call = m_script[m_next++];
    if (call.giveBuffer) {
        Buffer b;
        b.infos = std::make_unique<ShareInfo2[]>(call.records.size() + 1);
        for (std::size_t i = 0; i < call.records.size(); ++i) {
            const ScriptedRecord& r = call.records[i];
            b.infos[i] = ShareInfo2{Keep(b, r.netname), r.type, Keep(b, r.remark), r.currentUses,
                                    Keep(b, r.path)};
        }
        *buffer = b.infos.get();
        m_buffers.emplace(*buffer, std::move(b));
        *entriesRead = (std::uint32_t)call.records.size();
    }
    *totalEntries = 9999;
    *resumeHandle = call.resumeOut;
    return call.status;
}

void ScriptedShareSource::NetApiBufferFree(const ShareInfo2* buffer)
{
    ++frees;
    const auto it = m_buffers.find(buffer);
    if (it == m_buffers.end()) {
        ++badFrees;
        return;
    }
    // Kept alive but scribbled over: a pointer kept past release reads '#'.
    for (auto& text : it->second.texts)
        text->assign(text->size(), '#');
    m_released.push_back(std::move(it->second));
    m_buffers.erase(it);
}

bool ScriptedShareSource::HostName(std::string& name)
{
    if (!hostName)
        return false;
    name = *hostName;
    return true;
}
