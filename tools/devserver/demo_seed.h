#pragma once

#include <QList>
#include <QString>

class FakeBackend;

// One account that a person can sign in with on the devserver.
struct DemoLogin {
    QString account;
    QString password;
    QString nickname;
    QString imNumber;
};

// Fills the backend with demo people, friendships, conversations and their history; returns the logins
// in the order they should be shown, the main demo account first.
QList<DemoLogin> seedDemo(FakeBackend &backend);
