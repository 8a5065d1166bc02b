// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/ScriptedShareSource.h"

#include <algorithm>

namespace {

const char* Text(const std::optional<std::string>& text)
{
    return text ? text->c_str() : nullptr;
}

void Scribble(std::optional<std::string>& text)
{
    if (text)
        text->assign(text->size(), '#');
}

}  // namespace

ScriptedAnswer ScriptedShareSource::Refused() const
{
    ScriptedAnswer answer;
    answer.status = refusal;
    return answer;
}

ScriptedShareSource::ScriptedShareSource(std::vector<ScriptedAnswer> answers)
    : m_answers(std::move(answers))
{
    m_script = [this](std::size_t index, std::uint32_t) {
        return index < m_answers.size() ? std::move(m_answers[index]) : Refused();
    };
}

ScriptedShareSource::ScriptedShareSource(Script script) : m_script(std::move(script)) {}

ScriptedAnswer ScriptedShareSource::Answer(std::size_t index, const Call& call)
{
    if (m_script)
        return m_script(index, call.resumeIn);
    const auto it = servers.find(call.server);
    if (it == servers.end() || call.resumeIn >= failFrom)
        return Refused();
    const std::vector<ScriptedRecord>& all = it->second;
    const std::size_t start = std::min<std::size_t>(call.resumeIn, all.size());
    const std::size_t end = std::min(all.size(), start + batchSize);
    return {end < all.size() ? ERROR_MORE_DATA : NERR_Success,
            std::vector<ScriptedRecord>(all.begin() + (std::ptrdiff_t)start,
                                        all.begin() + (std::ptrdiff_t)end),
            (std::uint32_t)end};
}

std::uint32_t ScriptedShareSource::NetShareEnum(const std::u16string& server,
                                                const ShareInfo2** buffer,
                                                std::uint32_t* entriesRead,
                                                std::uint32_t* totalEntries,
                                                std::uint32_t* resumeHandle)
{
    calls.push_back({server, *resumeHandle, waitCursorUp && waitCursorUp(), m_buffers.size(), level,
                     fallbackAddress});
    if (onCall)
        onCall();
    *buffer = nullptr;
    *entriesRead = 0;
    *totalEntries = 0;
    if (calls.size() > callLimit) {
        limitReached = true;
        return refusal;
    }
    ScriptedAnswer answer = Answer(calls.size() - 1, calls.back());
    const bool good = answer.status == NERR_Success || answer.status == ERROR_MORE_DATA;
    if (!good && !answer.bufferOnFailure)
        return answer.status;
    Buffer b;
    b.records = std::move(answer.records);
    b.infos = std::make_unique<ShareInfo2[]>(b.records.size() + 1);
    for (std::size_t i = 0; i < b.records.size(); ++i) {
        const ScriptedRecord& r = b.records[i];
        b.infos[i] =
            ShareInfo2{Text(r.netname), r.type, Text(r.remark), r.currentUses, Text(r.path)};
    }
    *buffer = b.infos.get();
    *entriesRead = (std::uint32_t)b.records.size();
    *totalEntries = *entriesRead;
    if (good)
        *resumeHandle = answer.resumeAfter;
    m_buffers.emplace(*buffer, std::move(b));
    return answer.status;
}

void ScriptedShareSource::NetApiBufferFree(const ShareInfo2* buffer)
{
    ++frees;
    const auto it = m_buffers.find(buffer);
    if (it == m_buffers.end()) {
        ++badFrees;
        return;
    }
    for (ScriptedRecord& r : it->second.records) {
        Scribble(r.netname);
        Scribble(r.remark);
        Scribble(r.path);
    }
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

bool ScriptedShareSource::releasedBeforeEveryCall() const
{
    return std::all_of(calls.begin(), calls.end(), [](const Call& c) { return c.unreleased == 0; });
}
