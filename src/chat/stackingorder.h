#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <array>

// One layer of the chat screen's drawing order, as its design reads it.
class StackLayer : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int z READ z NOTIFY zChanged)

public:
    using QObject::QObject;

    int z() const { return m_z; }

signals:
    void zChanged();

private:
    friend class StackingOrder;
    void setZ(int z);

    int m_z = 0;
};

// The chat screen's drawing order: every layer of the screen once, the first drawn lowest.
// "Put X on top" moves X to the top of the screen's layers; the network-loss dialogs stay
// above all of them whatever is raised, and the screen itself (backdrop, output, rail, input)
// stays below. The order is always a permutation of the same layers, so a layer's z is its
// place in it, from 0 to count() - 1, however often anything is raised. The controllers
// raise, the design only reads z.
class StackingOrder : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(StackingOrder)
    QML_UNCREATABLE("owned by the chat screen")
    Q_PROPERTY(StackLayer *chat READ chat CONSTANT)
    Q_PROPERTY(StackLayer *watchedCam READ watchedCam CONSTANT)
    Q_PROPERTY(StackLayer *ownCam READ ownCam CONSTANT)
    Q_PROPERTY(StackLayer *banner READ banner CONSTANT)
    Q_PROPERTY(StackLayer *smileyPicker READ smileyPicker CONSTANT)
    Q_PROPERTY(StackLayer *camOverlay READ camOverlay CONSTANT)
    Q_PROPERTY(StackLayer *panel READ panel CONSTANT)
    Q_PROPERTY(StackLayer *dialogs READ dialogs CONSTANT)

public:
    // In the order of a new screen, bottom first.
    enum class Layer {
        chat,         // the screen's own items: backdrop, captions, rail, output, input row
        watchedCam,   // _convideo
        ownCam,       // mycam
        banner,       // _info_room
        smileyPicker, // clip_smi
        camOverlay,   // _cli_cam
        panel,        // the open panel
        dialogs,      // the network-loss dialogs, the newest on top
    };
    Q_ENUM(Layer)
    static constexpr int kCount = int(Layer::dialogs) + 1;

    explicit StackingOrder(QObject *parent = nullptr);

    // Moves the layer to the top of the screen's layers. The screen itself and the dialogs
    // keep their places.
    void raise(Layer layer);
    int z(Layer layer) const { return m_layers[size_t(layer)]->z(); }
    // Bottom first.
    QList<Layer> order() const { return m_order; }
    static constexpr int count() { return kCount; }

    StackLayer *layer(Layer layer) const { return m_layers[size_t(layer)]; }
    StackLayer *chat() const { return layer(Layer::chat); }
    StackLayer *watchedCam() const { return layer(Layer::watchedCam); }
    StackLayer *ownCam() const { return layer(Layer::ownCam); }
    StackLayer *banner() const { return layer(Layer::banner); }
    StackLayer *smileyPicker() const { return layer(Layer::smileyPicker); }
    StackLayer *camOverlay() const { return layer(Layer::camOverlay); }
    StackLayer *panel() const { return layer(Layer::panel); }
    StackLayer *dialogs() const { return layer(Layer::dialogs); }

signals:
    void changed();

private:
    std::array<StackLayer *, kCount> m_layers{};
    QList<Layer> m_order;
};
