// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the listing helper in the tests of HelperShareSource: it
// reads the request from descriptor 0 as the helper does, then answers on
// descriptor 1 as its environment says, without any client library.
//
//   LANSCRY_FAKE_HELPER         what to do, for either level:
//     records:N[:SIZE]  N records (remarks of SIZE bytes), then an end frame;
//                       N is not held to the request's limit
//     echo              one record that carries the request back, then an
//                       end frame: netname the server, type the level,
//                       currentUses the credentials kind, remark
//                       "user=U domain=D kerberos=K limit=L", path
//                       "password=P in-cmdline=0|1 in-environ=0|1" (whether
//                       the password was in this process's arguments or
//                       environment)
//     refuse            an end frame: the listing call denied access
//     crash:K           K records, then SIGSEGV
//     hang:K            K records, then nothing, for ever
//     garbage           bytes of no frame
//     exit:K            K records, then exit(1), whose exit handler writes an
//                       exit frame with two lines of library output
//     exit-hang         that exit frame from an exit handler that never returns
//     end-hang:K        K records and an end frame, then no end of the process
//     close-hang:K      K records, then closes its answer and never ends
//     quit:K            K records, then exit status 3 without an end frame
//   LANSCRY_FAKE_HELPER_LEVEL1  what to do instead at level 1, when set
//   LANSCRY_FAKE_LOG            a file that gets "PID LEVEL" for every request
#include "shares/ListingFrames.h"
#include "shares/SocketSend.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

std::string ReadAll(int fd)
{
    std::string all;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return all;
        all.append(chunk, std::size_t(n));
    }
}

bool FileHolds(const char* path, std::string_view text)
{
    std::ifstream in(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find(text) != std::string::npos;
}

void WriteRecords(unsigned count, std::size_t remarkSize = 0)
{
    for (unsigned i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string remark =
            remarkSize ? std::string(remarkSize, 'r') : std::string("comment ") + n;
        SendAll(1, EncodeRecord({"share" + n, i % 2, remark, i, "C:\\share" + n}));
    }
}

void WriteEnd(std::uint64_t records)
{
    ListingEnd end;
    end.records = records;
    end.reason = "fake";
    SendAll(1, EncodeEnd(end));
}

void WriteExitFrame()
{
    SendAll(1, EncodeExit("lp_load_ex: refreshing parameters\nCould not determine network "
                          "interfaces, exiting\n"));
}

void Hang()
{
    for (;;)
        pause();
}

}  // namespace

int main()
{
    // A fake the test stopped waiting for ends with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::string frame = ReadAll(0);
    ListingRequest request;
    if (!DecodeRequest(frame, request))
        return 2;
    if (const char* log = std::getenv("LANSCRY_FAKE_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%d %u\n", int(getpid()), request.level);
            std::fclose(f);
        }
    }
    const char* chosen = std::getenv("LANSCRY_FAKE_HELPER");
    if (const char* level1 = std::getenv("LANSCRY_FAKE_HELPER_LEVEL1");
        level1 && request.level == 1)
        chosen = level1;
    const std::string mode = chosen ? chosen : "records:0";
    const std::size_t colon = mode.find(':');
    const std::string name = mode.substr(0, colon);
    unsigned count = 0;
    std::size_t size = 0;
    if (colon != std::string::npos)
        std::sscanf(mode.c_str() + colon + 1, "%u:%zu", &count, &size);

    if (name == "records") {
        WriteRecords(count, size);
        WriteEnd(count);
    } else if (name == "echo") {
        const std::string password(request.login.password.view());
        const bool inCmdline = !password.empty() && FileHolds("/proc/self/cmdline", password);
        const bool inEnviron = !password.empty() && FileHolds("/proc/self/environ", password);
        ListingRecord record;
        record.netname = request.server;
        record.type = request.level;
        record.currentUses = std::uint32_t(request.credentials);
        record.remark = "user=" + request.login.user + " domain=" + request.login.domain +
                        " kerberos=" + std::to_string(int(request.login.kerberos)) +
                        " limit=" + std::to_string(request.limit);
        record.path = "password=" + password + " in-cmdline=" + (inCmdline ? "1" : "0") +
                      " in-environ=" + (inEnviron ? "1" : "0");
        SendAll(1, EncodeRecord(record));
        WriteEnd(1);
    } else if (name == "refuse") {
        ListingEnd end;
        end.status = 5;
        end.cause = ShareCause::AccessDenied;
        end.refusedByCall = true;
        end.reason = "Access denied";
        SendAll(1, EncodeEnd(end));
    } else if (name == "crash") {
        WriteRecords(count);
        std::signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    } else if (name == "hang") {
        WriteRecords(count);
        Hang();
    } else if (name == "garbage") {
        SendAll(1, std::string("\0garbage\xFF\xFE", 10));
    } else if (name == "exit") {
        WriteRecords(count);
        std::atexit(WriteExitFrame);
        std::exit(1);
    } else if (name == "exit-hang") {
        std::atexit(Hang);
        std::atexit(WriteExitFrame);
        std::exit(1);
    } else if (name == "end-hang") {
        WriteRecords(count);
        WriteEnd(count);
        Hang();
    } else if (name == "close-hang") {
        WriteRecords(count);
        close(0);
        close(1);
        Hang();
    } else if (name == "quit") {
        WriteRecords(count);
        return 3;
    } else {
        return 4;
    }
    return 0;
}
