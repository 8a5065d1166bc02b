// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/NetworkMachineFinder.h"

#include "discovery/MdnsBrowser.h"
#include "discovery/WsdProber.h"

#include <chrono>

namespace {

// Runs a WS-Discovery probe and an mDNS browse side by side as one round and merges what they find
// into one machine list. Sightings from both reach Found, which stamps them with this clock and
// signals only when the list changed. Each source clears its running flag when it ends, and
// MaybeFinished then reports the round's end once no source is running.
std::int64_t NowMs()
{
    // The steady clock does not jump when the wall clock is set; its values serve for comparison
    // with each other, not as dates.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

NetworkMachineFinder::NetworkMachineFinder(QObject* parent)
    : MachineFinder(parent), m_wsd(new WsdProber(this)), m_mdns(new MdnsBrowser(this))
{
    connect(
        m_wsd, &WsdProber::computerFound, this,
        [this](const QString& name, const QString& address) { Found(name, address, kSourceWsd); });
    connect(m_wsd, &WsdProber::finished, this, [this] {
        m_wsdRunning = false;
        MaybeFinished();
    });
    connect(
        m_mdns, &MdnsBrowser::serviceFound, this,
        [this](const QString& host, const QString& address) { Found(host, address, kSourceMdns); });
    connect(m_mdns, &MdnsBrowser::finished, this, [this](bool ran, const QString& reason) {
        m_mdnsRunning = false;
        m_mdnsRan = ran;
        m_mdnsReason = reason;
        MaybeFinished();
    });
}

NetworkMachineFinder::~NetworkMachineFinder() = default;

void NetworkMachineFinder::StartRound(int ms)
{
    if (RoundRunning())
        return;
    m_wsdRunning = true;
    m_mdnsRunning = true;
    m_wsdRan = m_wsd->Start(ms);
    m_wsdReason = m_wsdRan ? QString() : m_wsd->Reason();
    // A probe that could not start is marked as not running at once, with its reason kept; the
    // browse still goes ahead.
    m_wsdRunning = m_wsdRan;
    // No result to check here: the browser reports a failed start through its finished signal too,
    // later from the event loop.
    m_mdns->Start(ms);
}

void NetworkMachineFinder::Found(const QString& name, const QString& address, unsigned source)
{
    if (m_machines.Add(name.toStdString(), address.toStdString(), source, NowMs()))
        emit machinesChanged();
}

void NetworkMachineFinder::MaybeFinished()
{
    if (!RoundRunning())
        emit roundFinished();
}
