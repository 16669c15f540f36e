#pragma once

#include "alertdialog.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "screencontrol.h"
class appRoot;

// The alert dialog: a full-area panel with a title, a message and a close control, shown by the
// root alert holder. Texts are plain: markup in them is shown as typed.
class alert : public QObject, public alertDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(AlertDialog)
    QML_UNCREATABLE("made by the alert holder")
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString msg READ msg NOTIFY textsChanged)
    Q_PROPERTY(ScreenControl *bnt_chiudi READ closeControl CONSTANT)

public:
    alert(appRoot &root, QObject *parent = nullptr);

    void init(const QString &_msg, const QString &tit, bool button) override;
    void move_to_top() override;

    QString title() const { return m_title; }
    QString msg() const { return m_msg; }
    ScreenControl *closeControl() const { return bnt_chiudi; }

    ScreenControl *const bnt_chiudi;

signals:
    void textsChanged();

private:
    void onClose();

    appRoot &m_root;
    QString m_title;
    QString m_msg;
};
