#pragma once

#include "approot.h"
#include "rootchat.h"
#include "rootscreens.h"
#include "testplatform.h"
#include "vars.h"

#include <QObject>
#include <QStringList>

// A login screen stand-in: the shell only holds and stacks it.
class FakeScreens : public rootScreens {
public:
    QObject *newLogin(appRoot &root) override {
        auto *screen = new QObject(&root);
        screen->setObjectName(QStringLiteral("login%1").arg(++made));
        return screen;
    }
    QUrl loginDesign() const override { return QUrl(); }
    void startConnect(appRoot &) override { ++connects; }

    int made = 0;
    int connects = 0;
};

// A chat screen stand-in that records what appRoot asks of it.
class FakeChat : public QObject, public rootChat {
    Q_OBJECT
    Q_INTERFACES(rootChat)
public:
    void CloseConnection() override { calls << QStringLiteral("CloseConnection"); }
    void addAllertCon() override { calls << QStringLiteral("addAllertCon"); }
    void from_back() override { calls << QStringLiteral("from_back"); }

    QStringList calls;
};
