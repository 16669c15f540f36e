#pragma once

#include "screencontrol.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class opzioniDevices;
class sfondochat;

// The options screen: four groups of switches, each wired to what it changes, and the text
// colour picked on the palette. Every change takes effect at once; the screen shows the values
// as they were when it opened.
class clip_opzioni : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OptionsScreen)
    QML_UNCREATABLE("made by the chat screen")
    Q_PROPERTY(ScreenControl *back MEMBER back CONSTANT)
    Q_PROPERTY(ScreenControl *_fix MEMBER _fix CONSTANT)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QColor colourFill READ colourFill NOTIFY colourFillChanged)
    Q_PROPERTY(bool pickerOpen READ isPickerOpen NOTIFY pickerOpenChanged)
    Q_PROPERTY(QUrl palette READ palette CONSTANT)
    Q_PROPERTY(int listWidth READ listWidth CONSTANT)
    Q_PROPERTY(int listHeight READ listHeight CONSTANT)

public:
    static constexpr int kListWidth = 540;
    static constexpr int kListHeight = 415;
    // The palette picture's own size, which the snapshot keeps.
    static constexpr int kPaletteWidth = 576;
    static constexpr int kPaletteHeight = 480;

    clip_opzioni(sfondochat &chat, opzioniDevices &devices, QObject *parent = nullptr);
    ~clip_opzioni() override;

    // The screen's own set-up; its design calls it once it is on the stage.
    Q_INVOKABLE void shown();

    void toggleActivity0(bool on);
    void toggleActivity1(bool on);
    void toggleActivity2(bool on);
    void toggleActivity71(bool on);
    void toggleActivity3(bool on);
    void toggleActivity4(bool on);
    void toggleActivity5(bool on);
    void toggleActivity6(bool on);
    void toggleActivity8(bool on);
    void toggleActivity9(bool on);
    // The colour button: opens the palette.
    void toggleActivity10();
    void toggleFilter20(bool on);
    void toggleFilter21(bool on);
    void toggleFilter22(bool on);
    void toggleFilter23(bool on);
    // The first release on the palette, at that point in the palette's coordinates.
    Q_INVOKABLE void setValue(qreal x, qreal y);
    // Turns on the read-filter switch of vars::filterRullo and the other three off.
    void Filter();
    // The back button.
    void removeList();

    // A colour value as vars::color holds it ("#RRGGBB" or "0xRRGGBB"); black when unreadable.
    static QColor colorOf(const QString &value);
    // A picked colour as vars::color holds it: "#" and six upper-case hexadecimal digits.
    static QString colorText(const QColor &colour);

    QVariantList rows() const;
    QColor colourFill() const { return m_colourFill; }
    bool isPickerOpen() const { return !m_snapshot.isNull(); }
    QUrl palette() const;
    int listWidth() const { return kListWidth; }
    int listHeight() const { return kListHeight; }
    // The control of that name, null when there is none.
    ScreenControl *control(const QString &name) const;

    ScreenControl *const back;
    ScreenControl *const _fix;
    ScreenControl *const group0;
    ScreenControl *const group1;
    ScreenControl *const group2;
    ScreenControl *const group71;
    ScreenControl *const group3;
    ScreenControl *const group4;
    ScreenControl *const group5;
    ScreenControl *const group6;
    ScreenControl *const group8;
    ScreenControl *const group9;
    ScreenControl *const group10;
    ScreenControl *const group20;
    ScreenControl *const group21;
    ScreenControl *const group22;
    ScreenControl *const group23;

signals:
    void rowsChanged();
    void colourFillChanged();
    void pickerOpenChanged();

private:
    struct row {
        QString heading;
        QString label;
        ScreenControl *control;
        void (clip_opzioni::*handler)(bool);
    };

    void hookHandlers(bool on);
    void setColourFill(const QColor &colour);
    void chooseFilter(const QString &value);
    void closePicker();

    sfondochat &m_chat;
    opzioniDevices &m_devices;
    QList<row> m_rows;
    QColor m_colourFill;
    QImage m_snapshot;
    bool m_shown = false;
    bool m_built = false;
};
