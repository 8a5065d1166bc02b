#pragma once
// A ShareSource that answers from a script: per server text, a list of
// batches (each answered with more-data except the last) or a failure, and
// a note of what the caller's world looked like at every call.

#include "shares/ShareSource.h"

#include <QApplication>
#include <QCursor>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct ScriptedShare {
    ScriptedShare(std::string n, std::uint32_t t = 0, std::uint32_t u = 0, std::string p = {},
                  std::string c = {})
        : name(std::move(n)), type(t), uses(u), path(std::move(p)), comment(std::move(c))
    {
    }
    std::string name;
    std::uint32_t type = 0;
    std::uint32_t uses = 0;
    std::string path;
    std::string comment;
};

class ScriptedShareSource : public ShareSource {
public:
    struct Call {
        std::u16string server;
        bool waitCursor = false;
    };

    std::string hostName = "fileserver";
    bool hostNameFails = false;
    // Shares per server text, delivered in batches of `batchSize`.
    std::map<std::u16string, std::vector<ScriptedShare>> shares;
    std::size_t batchSize = 2;
    // Status for a server with no entry in `shares`, and for a call that
    // would start at record `failFrom` or later; LastFailure answers `failure`.
    std::uint32_t refusal = 53;  // ERROR_BAD_NETPATH
    std::size_t failFrom = SIZE_MAX;
    ShareFailure failure;
    // Run at every NetShareEnum call, before it answers.
    std::function<void()> onCall;

    std::vector<Call> calls;
    int buffersOut = 0;

    std::uint32_t NetShareEnum(const std::u16string& server, const ShareInfo2** buffer,
                               std::uint32_t* entriesRead, std::uint32_t* totalEntries,
                               std::uint32_t* resumeHandle) override
    {
        const QCursor* cursor = QApplication::overrideCursor();
        calls.push_back({server, cursor && cursor->shape() == Qt::WaitCursor});
        if (onCall)
            onCall();
        const auto it = shares.find(server);
        if (it == shares.end() || *resumeHandle >= failFrom)
            return refusal;
        const std::vector<ScriptedShare>& all = it->second;
        const std::size_t start = *resumeHandle;
        const std::size_t end = std::min(all.size(), start + batchSize);
        auto& batch = m_batches.emplace_back();
        for (std::size_t i = start; i < end; ++i) {
            ShareInfo2 info;
            info.netname = all[i].name.c_str();
            info.type = all[i].type;
            info.currentUses = all[i].uses;
            info.path = all[i].path.c_str();
            info.remark = all[i].comment.c_str();
            batch.push_back(info);
        }
        *buffer = batch.data();
        *entriesRead = std::uint32_t(end - start);
        *totalEntries = std::uint32_t(all.size());
        *resumeHandle = std::uint32_t(end);
        if (*buffer)  // an empty batch has no buffer to release
            ++buffersOut;
        return end < all.size() ? ERROR_MORE_DATA : NERR_Success;
    }

    void NetApiBufferFree(const ShareInfo2*) override { --buffersOut; }
    ShareFailure LastFailure() const override { return failure; }

    bool HostName(std::string& name) override
    {
        if (hostNameFails)
            return false;
        name = hostName;
        return true;
    }

private:
    std::deque<std::vector<ShareInfo2>> m_batches;
};
