#pragma once
// A ShareSource that plays back a script of NetShareEnum answers and checks
// how its buffers are used: every buffer it hands out must be released
// exactly once, and texts are overwritten on release, so a record that kept
// a pointer into a buffer instead of a copy shows the scribble.

#include "shares/ShareSource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ScriptedRecord {
    std::optional<std::string> netname;
    std::uint32_t type = 0;
    std::optional<std::string> remark;
    std::uint32_t currentUses = 0;
    std::optional<std::string> path;
};

struct ScriptedCall {
    std::uint32_t status = NERR_Success;
    std::vector<ScriptedRecord> records;
    std::uint32_t resumeOut = 0;  // resume handle left for the next call
    bool giveBuffer = true;       // a buffer also on failure (libnetapi never does)
};

class ScriptedShareSource final : public ShareSource {
public:
    explicit ScriptedShareSource(std::vector<ScriptedCall> script) : m_script(std::move(script)) {}

    std::uint32_t NetShareEnum(const std::u16string& server, const ShareInfo2** buffer,
                               std::uint32_t* entriesRead, std::uint32_t* totalEntries,
                               std::uint32_t* resumeHandle) override;
    void NetApiBufferFree(const ShareInfo2* buffer) override;
    bool HostName(std::string& name) override;
    ShareFailure LastFailure() const override { return failure; }

    ShareFailure failure;                        // what LastFailure says after a failed call
    std::vector<std::u16string> servers;         // server text of each call
    std::vector<std::uint32_t> resumeHandlesIn;  // resume handle each call received
    int frees = 0;
    int badFrees = 0;  // releases of unknown or already released buffers
    std::size_t outstanding() const { return m_buffers.size(); }

    std::optional<std::string> hostName;  // nullopt: HostName fails

private:
    struct Buffer {
        std::vector<std::unique_ptr<std::string>> texts;
        std::unique_ptr<ShareInfo2[]> infos;
    };
    const char* Keep(Buffer& buffer, const std::optional<std::string>& text);

    std::vector<ScriptedCall> m_script;
    std::size_t m_next = 0;
    std::map<const ShareInfo2*, Buffer> m_buffers;
    std::vector<Buffer> m_released;
};
