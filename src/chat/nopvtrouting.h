#pragma once

#include "pvtrouting.h"

// The routing of a chat screen when no module handles private conversations: there is never
// an open conversation, so status lines have nowhere to go.
class noPvtRouting : public pvtRouting {
public:
    void PvtSatus(const QString &, const QString &) override {}
    void chiudiAllPvt() override {}
    void chiudiPvt(const QString &) override {}
    bool existPvt(const QString &) const override { return false; }
    void readPvtCount(const QString &) override {}
    int CountTotale() const override { return 0; }
    QObject *conversationModel() const override { return nullptr; }
    void emptyHistory() override {}
    QObject *newPvtWindow(pvtOwner &, const QString &, const QString &) override { return nullptr; }
    QUrl pvtWindowDesign() const override { return QUrl(); }
};
