#pragma once
// The stand-in's referral programme, region table and lottery log: answers 2011 (the user's
// details, or the web-page switch), 2005 (referrals and redemptions), 2010 (gifts), 2007 (a
// referral or a redemption, kept with its points), 2014 (the region of a number's leading
// digits) and 237 (the lottery log).
#include "services/small/LotteryLog.h"
#include "services/small/Referral.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace standin {

class StandIn;

class SmallDesk {
public:
    struct Gift {
        QString name;
        int32_t points = 0;
    };
    struct LogEntry {
        int32_t id = 0;
        QDateTime time;
        QString text;
    };

    // 2011: the user's details; with the switch set, the web page's address instead.
    void SetUserInfo(const QString& name, const QString& phone, const QString& mobile, const QString& email);
    void SetWebPage(int32_t webPage, const QString& address);
    void SetBalance(int32_t points);
    void AddGift(const QString& name, int32_t points);
    // Every 2007 is answered with this result (1 by default).
    void SetCommendResult(int32_t result) { m_result = result; }
    // 2014: the region of the longest known prefix of the typed text ("未知地区" otherwise).
    void AddRegion(const QString& prefix, const QString& region);
    void AddLogEntry(const QString& text, const QDateTime& time);
    // The records registered by 2007, in order.
    std::vector<small::CommendRecord> Records() const;
    int32_t Balance() const;

    QByteArray CommendInfo() const;
    QByteArray ReferralList() const;
    QByteArray GiftList() const;
    QByteArray Commend(const small::CommendRecord& record);
    QByteArray Region(const QString& text) const;
    QByteArray LotteryLog() const;

private:
    mutable std::mutex m_lock;
    QString m_name, m_phone, m_mobile, m_email, m_address;
    int32_t m_webPage = 0;
    int32_t m_balance = 0;
    std::vector<Gift> m_gifts;
    std::vector<small::CommendRecord> m_records;
    std::map<QString, QString> m_regions;
    std::vector<LogEntry> m_log;
    std::atomic<int32_t> m_result{1};
};

void InstallSmall(StandIn& server, std::shared_ptr<SmallDesk> desk);

}  // namespace standin
