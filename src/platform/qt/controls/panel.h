#pragma once
// A panel with the classic desktop look: an outer and an inner bevel, a band
// of its own colour between them, an optional sunken window edge around it
// all, an optional caption, and children docked to its sides the way forms
// of that desktop lay themselves out (top, bottom, left, right, the rest).
#include <QPalette>
#include <QString>
#include <QWidget>

namespace platform::qt {

enum class Bevel { None, Raised, Lowered };

// Where a child is docked inside its parent's client area. Docked children
// are laid out in the order they were created: each takes its strip from what
// the ones before it left; Client children fill what remains at the end.
enum class Dock { None, Top, Bottom, Left, Right, Client };

void setDock(QWidget* child, Dock dock);
Dock dockOf(const QWidget* child);
// Lays out the docked children of `parent` inside `area`. setDock asks the
// parent for this with a LayoutRequest event; Panel answers it, and so must
// any other widget that docks children.
void layoutDocked(QWidget* parent, const QRect& area);

class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);

    void setBevelOuter(Bevel bevel);
    void setBevelInner(Bevel bevel);
    void setBevelWidth(int width);
    void setBorderWidth(int width);    // the band between the two bevels
    void setSingleBorder(bool single); // a sunken window edge, 2 wide, around everything
    void setColorRole(QPalette::ColorRole role);
    void setCaption(const QString& caption);
    void setCaptionColorRole(QPalette::ColorRole role);

    Bevel bevelOuter() const { return outer_; }
    Bevel bevelInner() const { return inner_; }
    int bevelWidth() const { return bevelWidth_; }
    int borderWidth() const { return borderWidth_; }
    bool singleBorder() const { return singleBorder_; }
    QPalette::ColorRole colorRole() const { return colorRole_; }
    QString caption() const { return caption_; }

    // The origin of positions given to placeAt: inside the window edge.
    QPoint clientOrigin() const;
    // Where docked children go: inside every edge and bevel.
    QRect clientRect() const;
    // Puts a child at a fixed place relative to clientOrigin().
    void placeAt(QWidget* child, int x, int y, int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();

    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    bool singleBorder_ = false;
    QPalette::ColorRole colorRole_ = QPalette::Button;
    QPalette::ColorRole captionRole_ = QPalette::ButtonText;
    QString caption_;
};

} // namespace platform::qt
