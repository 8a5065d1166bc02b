// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ShareSource of every test that does not talk to a real server: the
// share model's, the dialog's, the hostile-server cases' and the fuzz
// target's. It answers from a list of answers, from a function of the call,
// or from a table of servers; it notes every call and checks every buffer:
// each one handed out must be released exactly once, and its texts are
// overwritten on release (kept readable), so a record that kept a pointer
// into a buffer instead of a copy shows '#'.

#include "shares/ShareSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One level-2 record as the server sends it, in the fields' order of
// ShareInfo2. A missing text is a null pointer in the buffer.
struct ScriptedRecord {
    std::optional<std::string> netname;
    std::uint32_t type = 0;
    std::optional<std::string> remark;
    std::uint32_t currentUses = 0;
    std::optional<std::string> path;
};

// A record given in the share list's column order: name, type, users,
// path, comment.
inline ScriptedRecord Share(std::string name, std::uint32_t type = 0, std::uint32_t users = 0,
                            std::string path = {}, std::string comment = {})
{
    return ScriptedRecord{std::move(name), type, std::move(comment), users, std::move(path)};
}

// One NetShareEnum answer. Status 0 and 234 come with a buffer of the
// records and leave `resumeAfter` as the resume handle; any other status
// comes with neither, unless `bufferOnFailure` (libnetapi never does that).
struct ScriptedAnswer {
    std::uint32_t status = NERR_Success;
    std::vector<ScriptedRecord> records;
    std::uint32_t resumeAfter = 0;
    bool bufferOnFailure = false;
};

class ScriptedShareSource final : public ShareSource {
public:
    // What one call was given, and the caller's state at the time.
    struct Call {
        std::u16string server;
        std::uint32_t resumeIn = 0;  // the resume handle it was given
        bool waitCursor = false;     // what `waitCursorUp` answered (false without it)
        std::size_t unreleased = 0;  // buffers handed out and not yet released
        std::uint32_t level = 2;     // the level selected at the time
        std::string fallback;        // the fallback address in force at the time
    };

    // Makes answer number `index` (0 first) from the resume handle given.
    using Script = std::function<ScriptedAnswer(std::size_t index, std::uint32_t resumeIn)>;

    // Answers from `servers` (below).
    ScriptedShareSource() = default;
    // The answers in order; calls past the end are refused.
    explicit ScriptedShareSource(std::vector<ScriptedAnswer> answers);
    explicit ScriptedShareSource(Script script);
    ScriptedShareSource(const ScriptedShareSource&) = delete;
    ScriptedShareSource& operator=(const ScriptedShareSource&) = delete;

    std::uint32_t NetShareEnum(const std::u16string& server, const ShareInfo2** buffer,
                               std::uint32_t* entriesRead, std::uint32_t* totalEntries,
                               std::uint32_t* resumeHandle) override;
    void NetApiBufferFree(const ShareInfo2* buffer) override;
    bool HostName(std::string& name) override;
    ShareFailure LastFailure() const override { return failure; }

    // Without answers or a script: the shares of each server text in batches
    // of `batchSize`, "more data" before the last, the resume handle counting
    // the records delivered; a server text not in the table is refused.
    std::map<std::u16string, std::vector<ScriptedRecord>> servers;
    std::size_t batchSize = 2;

    std::uint32_t refusal = 53;  // ERROR_BAD_NETPATH
    // In the table mode, a call that would start at record `failFrom` or
    // later is refused too.
    std::size_t failFrom = SIZE_MAX;
    ShareFailure failure;  // what LastFailure says after a failed call
    // A call past this many is refused and sets `limitReached`: an
    // enumeration that would never end fails its test instead of hanging it.
    std::size_t callLimit = 100000;
    std::optional<std::string> hostName;  // nullopt: HostName fails
    std::function<bool()> waitCursorUp;   // asked at every call
    std::function<void()> onCall;         // run at every call, before it answers

    std::vector<Call> calls;
    int frees = 0;     // NetApiBufferFree calls
    int badFrees = 0;  // of them, releases of unknown or already released buffers
    bool limitReached = false;

    std::size_t outstanding() const { return m_buffers.size(); }
    // True when no call was made while an earlier buffer was still out.
    bool releasedBeforeEveryCall() const;

private:
    struct Buffer {
        std::vector<ScriptedRecord> records;
        std::unique_ptr<ShareInfo2[]> infos;
    };

    ScriptedAnswer Answer(std::size_t index, const Call& call);
    ScriptedAnswer Refused() const;

    std::vector<ScriptedAnswer> m_answers;
    Script m_script;
    std::map<const ShareInfo2*, Buffer> m_buffers;
    std::vector<Buffer> m_released;

public:
    // The logins presented, in order (nullopt: back to the source's own
    // choice); a script reads the last one to answer for the login in use.
    std::vector<std::optional<Login>> logins;
    void PresentLogin(std::optional<Login> login) override { logins.push_back(std::move(login)); }

    // Level 2 always; level 1 where `listsLevel1`. A script reads `level`
    // to answer for the level selected.
    bool listsLevel1 = false;
    std::uint32_t level = 2;
    bool SelectLevel(std::uint32_t wanted) override
    {
        if (wanted != 2 && !(wanted == 1 && listsLevel1))
            return false;
        level = wanted;
        return true;
    }

    // The fallback address in force (empty: none); calls note it.
    std::string fallbackAddress;
    void SetFallbackAddress(std::string address) override { fallbackAddress = std::move(address); }
};
