/*
 * Each call to NetShareEnum asks the script for an answer, moves its records into a heap batch and
 * hands out a pointer to that batch's array. The same pointer is the key under which the batch is
 * held until NetApiBufferFree erases it. The flags are set but not cleared here, so a test can
 * read them once the enumeration is over.
 */
#pragma once
// A share source that answers like a hostile or broken server: each call is
// produced by a function of the call number and the resume handle it was
// given. Buffers are tracked so that every release can be checked, and a
// call limit turns an enumeration that would never end into a failed test.

#include "shares/ShareSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct HostileRecord {
    std::string netname, remark, path;
    // Gives null pointers for all three texts, as distinct from empty strings.
    bool nullTexts = false;
    std::uint32_t type = 0;
    std::uint32_t currentUses = 0;
};

struct HostileAnswer {
    std::uint32_t status = 0;
    std::uint32_t resumeAfter = 0;
    std::vector<HostileRecord> records;
};

class HostileShareSource final : public ShareSource {
public:
    using Script = std::function<HostileAnswer(int call, std::uint32_t resume)>;

    HostileShareSource(Script script, int callLimit)
        : m_script(std::move(script)), m_limit(callLimit)
    {
    }

    std::uint32_t NetShareEnum(const std::u16string&, const ShareInfo2** buffer,
                               std::uint32_t* entriesRead, std::uint32_t* totalEntries,
                               std::uint32_t* resumeHandle) override
    {
        *buffer = nullptr;
        *entriesRead = *totalEntries = 0;
        // Tested before the limit, so a refused call also notes a buffer still held.
        if (!m_outstanding.empty())
            unreleasedAtCall = true;
        // With a limit of 3, the script sees calls 0, 1 and 2; a fourth request sets the flag and
        // `calls` stays 3.
        if (calls >= m_limit) {
            limitReached = true;
            return 53;
        }
        HostileAnswer a = m_script(calls++, *resumeHandle);
        // Any other status leaves the buffer null, both counts 0 and the resume handle as it was;
        // the script's records are dropped.
        if (a.status != NERR_Success && a.status != ERROR_MORE_DATA)
            return a.status;
        auto batch = std::make_unique<Batch>();
        batch->records = std::move(a.records);
        // One spare element keeps data() non-null for an answer of no records, so that buffer too
        // has a key and must be released.
        batch->infos.resize(batch->records.size() + 1);
        for (std::size_t i = 0; i < batch->records.size(); ++i) {
            const HostileRecord& r = batch->records[i];
            ShareInfo2& info = batch->infos[i];
            // These point into the batch's own strings, so its records must not change while the
            // buffer is out.
            info.netname = r.nullTexts ? nullptr : r.netname.c_str();
            info.remark = r.nullTexts ? nullptr : r.remark.c_str();
            info.path = r.nullTexts ? nullptr : r.path.c_str();
            info.type = r.type;
            info.currentUses = r.currentUses;
        }
        *buffer = batch->infos.data();
        *entriesRead = (std::uint32_t)batch->records.size();
        *totalEntries = *entriesRead;
        *resumeHandle = a.resumeAfter;
        // Moving the unique_ptr leaves the batch where it is, so the pointer already given out
        // stays valid.
        m_outstanding[*buffer] = std::move(batch);
        return a.status;
    }

    void NetApiBufferFree(const ShareInfo2* buffer) override
    {
        // Nothing is erased for a null pointer, a second release or a pointer not from here.
        if (m_outstanding.erase(buffer) != 1)
            badRelease = true;
    }

    bool HostName(std::string&) override { return false; }

    std::size_t Outstanding() const { return m_outstanding.size(); }

    int calls = 0;
    bool limitReached = false;
    bool badRelease = false;
    bool unreleasedAtCall = false;

private:
    struct Batch {
        std::vector<HostileRecord> records;
        std::vector<ShareInfo2> infos;
    };
    Script m_script;
    int m_limit;
    std::map<const ShareInfo2*, std::unique_ptr<Batch>> m_outstanding;
};
