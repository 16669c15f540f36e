#pragma once

#include <QAccessibleObject>
#include <QPointer>
#include <vector>

namespace smiley {

class zorvelSmiley;

// A chat output as assistive technologies read it: a list whose items are its lines, each
// named by its plain text. The view paints its lines itself, so no QML attribute can reach
// them; the list answers for the view's item in the window's accessibility tree.
class OutputAccessible : public QAccessibleObject {
public:
    explicit OutputAccessible(zorvelSmiley *view);
    ~OutputAccessible() override;

    // Puts the view into its window's accessibility tree (once it is in a window).
    static void expose(zorvelSmiley *view);

    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;

    zorvelSmiley *view() const;

private:
    mutable std::vector<QAccessible::Id> m_lines;
};

} // namespace smiley
