/*
 * Stands in for the system's accounts with public fields that a test may change at any moment,
 * since each override reads them when called. Constructing and destroying the object is all a test
 * needs to do.
 */
#pragma once

#include "platform/system/account.h"

#include <QMap>

// A user database with fixed accounts, installed for the lifetime of the object.
class FixedUsers : public platform::account::UserDatabase {
public:
    FixedUsers() { platform::account::setUserDatabase(this); }
    ~FixedUsers() override { platform::account::setUserDatabase(nullptr); }

    // Set to nullopt, it makes processUid report that there is no user.
    std::optional<std::uint32_t> uid = 1234;
    QMap<std::uint32_t, QString> names{{1234, QStringLiteral("tester")}};
    QString host = QStringLiteral("workstation");

    std::optional<std::uint32_t> processUid() const override { return uid; }
    std::optional<QString> nameOfUid(std::uint32_t u) const override {
        auto it = names.find(u);
        return it == names.end() ? std::nullopt : std::optional<QString>(*it);
    }
    // The map is walked in ascending order of uid, so of two accounts with the same name the lower
    // uid is returned.
    std::optional<std::uint32_t> uidOfName(const QString& n) const override {
        for (auto it = names.begin(); it != names.end(); ++it)
            if (it.value() == n)
                return it.key();
        return std::nullopt;
    }
    QString hostName() const override { return host; }
    QByteArray machineId() const override { return "0123456789abcdef0123456789abcdef"; }
};
