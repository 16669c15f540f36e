#pragma once

#include <QTextDocument>

namespace smiley {

// The document behind a text renderer. Lines come from other people, so the document never
// fetches anything: the only resources it can serve are the app's own pictures.
class SafeTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit SafeTextDocument(QObject *parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

} // namespace smiley
