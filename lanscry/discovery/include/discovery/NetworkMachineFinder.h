// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// NetworkMachineFinder: the MachineFinder of the programs. A round runs
// WS-Discovery and the mDNS browse side by side and ends when both have:
// each side ends once no more answers can come (RoundEnd.h), and at
// kRoundMs (or the time given) at the latest.

#include "discovery/MachineFinder.h"

#include <QString>

class MdnsBrowser;
class WsdProber;

class NetworkMachineFinder : public MachineFinder {
    Q_OBJECT
public:
    static constexpr int kRoundMs = 3000;

    explicit NetworkMachineFinder(QObject* parent = nullptr);
    ~NetworkMachineFinder() override;

    void StartRound() override { StartRound(kRoundMs); }
    void StartRound(int ms);
    bool RoundRunning() const override { return m_wsdRunning || m_mdnsRunning; }

    // Of the last finished round: whether each source could run, and why not.
    bool WsdRan() const { return m_wsdRan; }
    bool MdnsRan() const { return m_mdnsRan; }
    QString WsdReason() const { return m_wsdReason; }
    QString MdnsReason() const { return m_mdnsReason; }

private:
    void Found(const QString& name, const QString& address, unsigned source);
    void MaybeFinished();

    WsdProber* m_wsd = nullptr;
    MdnsBrowser* m_mdns = nullptr;
    bool m_wsdRunning = false;
    bool m_mdnsRunning = false;
    bool m_wsdRan = false;
    bool m_mdnsRan = false;
    QString m_wsdReason;
    QString m_mdnsReason;
};
