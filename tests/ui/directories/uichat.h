#pragma once

// The chat screen on the stage of an offscreen window, with the directories (and any other)
// modules installed and no connection: the UI tests open its panels through its menu and give
// the lists their snapshots directly.

#include "chatfixture.h"
#include "uiharness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

struct uiChat : chatFixture {
    explicit uiChat(QList<chatModule *> extra = {}, QSize size = QSize(800, 480))
        : chatFixture(extra, false) {
        ui = std::make_unique<UiHarness>();
        if (!ui->loadWindow(QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml")),
                            {{QStringLiteral("app"), QVariant::fromValue(root.get())}}, size)) {
            qWarning() << ui->lastError();
            return;
        }
        ui->settle();
        chat = new sfondochat(*root, modules);
        root->showChat(chat);
        root->removeLogin();
        ui->settle();
    }
    ~uiChat() { ui.reset(); }

    bool ready() const { return chat && chat->isShown(); }

    // A drag by (dx, dy) from the centre of the item, in steps as a finger moves; with release
    // false the finger stays down at the end.
    bool drag(const QString &objectName, QPoint by, bool release = true) {
        QQuickItem *item = ui->find(objectName);
        QQuickWindow *w = ui->window();
        if (!item || !w)
            return false;
        const QPoint from = item->mapToScene(QPointF(item->width() / 2, 40)).toPoint();
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
        constexpr int steps = 12;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(w, from + by * i / steps, 16);
        if (release)
            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, from + by, 16);
        ui->settle();
        return true;
    }

    std::unique_ptr<UiHarness> ui;
};
