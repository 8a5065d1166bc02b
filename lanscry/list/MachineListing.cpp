// SPDX-License-Identifier: GPL-3.0-or-later
#include "MachineListing.h"

#include "ListFormat.h"

#include "netapi/HelperShareSource.h"
#include "shares/MachineName.h"
#include "shares/Utf.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// What one machine's listing printed, kept until its turn comes.
struct MachineOutput {
    std::string lines;
    std::string causes;
    int status = 0;
    bool done = false;
};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char small[512];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (n >= 0 && std::size_t(n) < sizeof small) {
        text.assign(small, std::size_t(n));
    } else if (n >= 0) {
        text.resize(std::size_t(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(std::size_t(n));
    }
    va_end(again);
    return text;
}

// How a user gives what the cause asks for.
const char* RemedyFor(ShareCause cause)
{
    switch (cause) {
    case ShareCause::LoginRequired: return "; give a login with -U USER or -A FILE";
    case ShareCause::NtlmRefused: return "; it may take a Kerberos ticket (kinit, then -k)";
    default: return "";
    }
}

// The first line on standard error for an enumeration that was not whole.
std::string FailureLine(const ShareListing& listing, const ShareCallStatus& last,
                        const std::string& shownName)
{
    const std::string reason = EscapeField(Utf8ToUtf16(last.reason));
    std::string line = Printf("%s: ", ShareCausePhrase(listing.cause));
    if (!listing.ntStatus.empty())
        line += EscapeField(Utf8ToUtf16(listing.ntStatus)) + ": ";
    else
        line += Printf("status %u: ", (unsigned)listing.status);
    line += "lanscry-list: cannot list the shares of " + shownName;
    if (listing.records)
        line += Printf(" past the first %zu", listing.records);
    line += ": " + Utf16ToUtf8(ShareCauseText(listing.cause));
    if (!listing.detail.empty())
        line += " (" + EscapeField(Utf8ToUtf16(listing.detail)) + ")";
    if (listing.cause == ShareCause::TooManyShares)
        return line + Printf(" (more than %zu, or more than %zu MiB)\n", kShareRecordLimit,
                             ListingFrameReader::kMaxBytes / (1024 * 1024));
    line += RemedyFor(listing.cause);
    return line + Printf("; %s (status %u, 0x%08X; credentials: %s)\n",
                         reason.empty() ? "failed" : reason.c_str(), (unsigned)last.status,
                         (unsigned)last.status, ShareCredentialsText(last.credentials));
}

void ListOne(const ListTarget& target, const ListOptions& options,
             const SavedLoginFinder& findSaved, MachineOutput& output)
{
    const std::string shownName =
        MachineHost(target.shown).empty() ? "this computer" : EscapeField(target.shown);
    const std::string prefix = options.machineField ? EscapeField(target.shown) + '\t' : "";
    HelperShareSource source(options.helperPath);
    source.SetFallbackAddress(target.fallbackAddress);
    // The helper of the listing that may follow starts while the Secret
    // Service is asked, so that its start-up and the lookup overlap.
    const SavedLoginFinder findSavedPrestarting =
        findSaved ? SavedLoginFinder([&](const std::u16string& machine) {
            source.Prestart();
            return findSaved(machine);
        })
                  : SavedLoginFinder();
    const CredentialListing attempts = EnumerateWithCredentials(
        source, target.server,
        [&](std::unique_ptr<ShareItem> item) { output.lines += prefix + FormatShareLine(*item); },
        options.sources, options.login, findSavedPrestarting, kShareRecordLimit, options.levels);
    const ShareListing& listing = attempts.listing;
    if (!attempts.presented) {
        output.causes = Printf("%s: lanscry-list: cannot list the shares of %s: no credentials to "
                               "present (Kerberos is required and there is no credential cache; "
                               "kinit first)\n",
                               ShareCausePhrase(ShareCause::LogonFailure), shownName.c_str());
        output.status = kExitRefused;
        return;
    }
    if (!listing.Whole())
        output.causes = FailureLine(listing, source.LastCall(), shownName);
    else if (listing.levelOneBecause != ShareCause::None && listing.records > 0)
        output.causes = "lanscry-list: the shares of " + shownName + ": " +
                        Utf16ToUtf8(ShareLevelOneText(listing.levelOneBecause)) + ".\n";
    output.status = ExitStatusFor(listing);
}

bool Write(std::FILE* file, const std::string& text)
{
    return text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace

int ListMachines(const std::vector<ListTarget>& targets, const ListOptions& options, std::FILE* out,
                 std::FILE* err)
{
    std::vector<MachineOutput> outputs(targets.size());
    std::mutex lock;
    std::condition_variable finished;
    std::mutex savedLock;
    // The Secret Service client is asked from one thread at a time.
    const SavedLoginFinder findSaved = options.findSaved
                                           ? SavedLoginFinder([&](const std::u16string& machine) {
                                                 const std::lock_guard<std::mutex> hold(savedLock);
                                                 return options.findSaved(machine);
                                             })
                                           : SavedLoginFinder();
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < targets.size(); i = next++) {
            MachineOutput result;
            ListOne(targets[i], options, findSaved, result);
            const std::lock_guard<std::mutex> hold(lock);
            outputs[i] = std::move(result);
            outputs[i].done = true;
            finished.notify_all();
        }
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min(kParallelListings, targets.size());
    for (std::size_t i = 1; i < count; ++i)
        workers.emplace_back(work);
    // One machine is listed on this thread: no thread to start, and its
    // memory comes from the main arena.
    std::thread first;
    if (targets.size() == 1)
        work();
    else
        first = std::thread(work);

    bool writeFailed = false;
    std::vector<int> statuses;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        MachineOutput output;
        {
            std::unique_lock<std::mutex> hold(lock);
            finished.wait(hold, [&] { return outputs[i].done; });
            output = std::move(outputs[i]);
        }
        if (!Write(out, output.lines) || std::fflush(out) != 0)
            writeFailed = true;
        Write(err, output.causes);
        statuses.push_back(output.status);
    }
    if (first.joinable())
        first.join();
    for (std::thread& worker : workers)
        worker.join();
    if (writeFailed) {
        std::fprintf(err, "lanscry-list: cannot write the list: %s\n", std::strerror(errno));
        return kExitWriteFailed;
    }
    return CombinedExitStatus(statuses);
}
