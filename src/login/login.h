#pragma once

#include "displaylist.h"
#include "screencontrol.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class appRoot;
class eta;
class privacy;
class sesso;

// The login screen: a nickname, an age and a sex picked from two lists, and two enter buttons.
// It fills its fields from the preferences store when first shown and may lay the terms
// overlay over itself.
class login : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LoginScreen)
    QML_UNCREATABLE("made by appRoot")
    Q_PROPERTY(ScreenControl *inputName MEMBER inputName CONSTANT)
    Q_PROPERTY(ScreenControl *inputEta MEMBER inputEta CONSTANT)
    Q_PROPERTY(ScreenControl *inputsesso MEMBER inputsesso CONSTANT)
    Q_PROPERTY(ScreenControl *_combtoeta MEMBER _combtoeta CONSTANT)
    Q_PROPERTY(ScreenControl *_combtosesso MEMBER _combtosesso CONSTANT)
    Q_PROPERTY(ScreenControl *_entra MEMBER _entra CONSTANT)
    Q_PROPERTY(ScreenControl *_entra_rosse MEMBER _entra_rosse CONSTANT)
    Q_PROPERTY(QObject *_eta READ etaPicker NOTIFY etaChanged)
    Q_PROPERTY(QObject *_sesso READ sessoPicker NOTIFY sessoChanged)
    Q_PROPERTY(QObject *_privacy READ privacyOverlay NOTIFY privacyChanged)
    Q_PROPERTY(DisplayList *stack MEMBER m_stack CONSTANT)

public:
    explicit login(appRoot &root, QObject *parent = nullptr);

    // The screen's own set-up; its design calls it once it is on the stage.
    Q_INVOKABLE void shown();
    void dispose();
    void removeeta();
    void removesesso();
    void removeprivacy();

    appRoot &root() const { return m_root; }
    QObject *etaPicker() const;
    QObject *sessoPicker() const;
    QObject *privacyOverlay() const;
    DisplayList *stack() const { return m_stack; }

    // The pickers and the terms overlay laid over the screen (null: not open).
    eta *_eta() const { return m_eta; }
    sesso *_sesso() const { return m_sesso; }
    privacy *_privacy() const { return m_privacy; }

    ScreenControl *const inputName;
    ScreenControl *const inputEta;
    ScreenControl *const inputsesso;
    ScreenControl *const _combtoeta;
    ScreenControl *const _combtosesso;
    ScreenControl *const _entra;
    ScreenControl *const _entra_rosse;

signals:
    void etaChanged();
    void sessoChanged();
    void privacyChanged();

private:
    void onNameFocus();
    void openEta();
    void openSesso();
    void onEntra();
    void onEntraRosse();
    template <typename T> void drop(T *&child, void (login::*changed)());

    appRoot &m_root;
    DisplayList *m_stack;
    eta *m_eta = nullptr;
    sesso *m_sesso = nullptr;
    privacy *m_privacy = nullptr;
    bool m_shown = false;
};
