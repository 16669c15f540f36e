#pragma once

#include "chatcomposer.h"
#include "chatoutputbuffer.h"
#include "placedcontrol.h"
#include "richline.h"
#include "screencontrol.h"
#include "zorvelsmiley.h"

#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

struct GalleryItem;
class ImageLoader;
class PhotoGallery;
class boxsmiley;
class fotoDown;
class photoUpload;
class privateRouting;
class pvtOwner;
class sfondochat;

namespace rtmp {
class SharedObject;
}

// The private window: one conversation with one peer, over the panel that hosts it (the list of
// conversations or the user list). It shows the conversation through its own output buffer,
// sends the user's lines, and offers watching, ignoring and reporting the peer, ending the
// conversation, smileys and photos. The conversation outlives it in the routing's conversations.
class clip_pvt : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PvtWindow)
    QML_UNCREATABLE("made by the panel that hosts it")
    Q_PROPERTY(ScreenControl *User1_selezionato MEMBER User1_selezionato CONSTANT)
    Q_PROPERTY(ScreenControl *_info_room MEMBER _info_room CONSTANT)
    Q_PROPERTY(ScreenControl *labelstanza MEMBER labelstanza CONSTANT)
    Q_PROPERTY(smiley::zorvelSmiley *_output READ _output NOTIFY outputChanged)
    Q_PROPERTY(ScreenControl *btn_add_upload MEMBER btn_add_upload CONSTANT)
    Q_PROPERTY(ScreenControl *view MEMBER view CONSTANT)
    Q_PROPERTY(ScreenControl *_ignora MEMBER _ignora CONSTANT)
    Q_PROPERTY(ScreenControl *report MEMBER report CONSTANT)
    Q_PROPERTY(ScreenControl *close MEMBER close CONSTANT)
    Q_PROPERTY(ScreenControl *back MEMBER back CONSTANT)
    // The input row's controls and the smiley picker.
    Q_PROPERTY(ChatComposer *composer MEMBER m_composer CONSTANT)
    Q_PROPERTY(QObject *_fotoDown READ fotoViewer NOTIFY fotoDownChanged)
    Q_PROPERTY(int maxInput READ maxInput CONSTANT)

public:
    static constexpr int kMaxInput = 130;
    // The line every output starts with.
    static inline const QString kOpeningLine = QStringLiteral("<br>");
    static inline const QString kPlaceholder = QStringLiteral("Scrivi qualcosa...");

    // A window for nick, made for owner and parented to it, with the owning panel's steps done:
    // the peer's nick set, the output made, the conversation replayed or started, its lines
    // counted as read.
    static clip_pvt *open(privateRouting &routing, pvtOwner &owner, const QString &nick,
                          const QString &status);
    static QUrl design();

    clip_pvt(privateRouting &routing, pvtOwner &owner, QObject *parent = nullptr);
    ~clip_pvt() override;

    // The window's own set-up; its design calls it once it is on the stage.
    Q_INVOKABLE void shown();
    bool isShown() const { return m_shown; }

    void createChat();
    void esistPvt(const QStringList &peerArray);
    void addToBuffer(const QString &line, bool erase);
    // Hands the output to the routing as the window closes, when it shows the opening line and
    // the conversation's history and nothing else, for the conversation's next window.
    void keepOutput();

    Q_INVOKABLE void send_msg();
    void viewinfo();
    void usersList_connect(const QString &nick);
    void hideinfo();
    void ignora();
    void _report();
    void removePvt();
    void closePvt();

    // Photos.
    void attaupload();
    void browseCanceled();
    void imageSelected(const GalleryItem &item);
    void imageLoaded(const QImage &picture, const QSize &size);
    void mediaError(const QString &error);
    void imageLoadedfix(const QImage &picture, const QSize &size);
    void fixPerfomace(const QImage &picture, const QSize &size);
    void sendComplete();
    void onFileError(const QString &error);
    void send_foto(const QString &address, const QString &peer);
    void disposeImage();
    // A tap on the output's text at (x, y) of its text layer.
    Q_INVOKABLE void linkClicked(qreal x, qreal y);
    void foto_download(const QString &fileName, const QString &nick);
    void chiudiImage();

    // The size a picked photo is sent at: within 480 by 410, never enlarged.
    static QSize uploadSize(const QSize &picture);
    // The photo drawn onto an opaque white canvas of uploadSize().
    static QImage uploadCanvas(const QImage &picture, const QSize &size);
    // "_" + sender + "_" + the sending time in ms since 1970 UTC.
    static QString photoFileName(const QString &nick, qint64 epochMs);
    // A photo's sender read back from its file name: from its second character to the next "_".
    static QString photoSender(const QString &fileName);
    // The two lines that announce an uploaded photo, to the peer and as the own copy.
    static QString photoLineToPeer(const QString &fileName);
    static QString photoLineOwn(const QString &peer, const QString &fileName);

    // The input line, its keyboard and its smiley picker.
    ChatComposer &composer() const { return *m_composer; }

    QString peer() const { return User1_selezionato->text(); }
    // The output, made by createChat (null before).
    smiley::zorvelSmiley *_output() const { return m_output; }
    QObject *fotoViewer() const;
    int maxInput() const { return kMaxInput; }
    privateRouting &routing() const { return m_routing; }
    sfondochat &chat() const;

    // Controls.
    ScreenControl *const User1_selezionato;
    ScreenControl *const _info_room;
    ScreenControl *const labelstanza;
    ScreenControl *const _input;
    FocusCatchingButton *const sendBTN;
    ScreenControl *const btn_add_upload;
    FocusCatchingButton *const btn_add_smi;
    ScreenControl *const view;
    ScreenControl *const _ignora;
    ScreenControl *const report;
    ScreenControl *const close;
    ScreenControl *const back;

    // The output's bounded view; the conversation's history is its replay.
    const ChatOutputBuffer &outputBuffer() const { return m_outputBuffer; }

    // Photos: the file name of the photo being sent (empty: none), and the open viewer.
    const QString &filename() const { return m_filename; }
    fotoDown *_fotoDown() const { return m_fotoDown; }

signals:
    void outputChanged();
    void fotoDownChanged();
    // Asks the design for the soft keyboard over _input.
    void softKeyboardRequested();
    // Asks the design to take the focus away from every control.
    void focusCleared();

private:
    void attachHandlers();
    void detachHandlers();
    void localNotice(const QString &text);
    void restorePrivacy();
    void dropGallery();
    void dropUsersReader();
    bool takeKeptOutput(const QStringList &history);
    void replay(const QStringList &history);

    privateRouting &m_routing;
    pvtOwner &m_owner;
    rtmp::SharedObject *m_users = nullptr;
    QList<QMetaObject::Connection> m_handlers;
    bool m_shown = false;
    bool m_replaying = false;
    ChatOutputBuffer m_outputBuffer{ChatOutputBuffer::Replay::none};
    ChatComposer *m_composer;
    smiley::zorvelSmiley *m_output = nullptr;
    // The privacy switch as it was before a photo was picked.
    bool m_tmpPrivacy = false;
    PhotoGallery *m_cameraRoll = nullptr;
    ImageLoader *m_immagine = nullptr;
    QString m_filename;
    QString m_nome;
    QPointer<photoUpload> m_loader;
    fotoDown *m_fotoDown = nullptr;
};
