#pragma once

#include <QLayout>
#include <QList>

namespace zorvex::ui {

// Where one widget sits: a point given as a share of the area's width and height plus a pixel
// offset, and which point of the widget is put there. `fill` covers the whole area instead.
struct Placement {
  double rel_x = 0;
  double rel_y = 0;
  int offset_y = 0;
  Qt::Alignment anchor = Qt::AlignLeft | Qt::AlignTop;
  bool fill = false;
  // Widgets placed earlier that this one keeps `gap` pixels away from: it starts right of
  // `starts_after` (moved along) and ends left of `ends_before` (narrowed to fit), as a header's
  // title between a wide icon and the price.
  QWidget* starts_after = nullptr;
  QWidget* ends_before = nullptr;
  int gap = 0;
};

// Lays widgets over one another at fixed relative points, each at its preferred size; later
// widgets lie above earlier ones. Badges on a banner and the columns of a header sit this way.
class PlaceLayout : public QLayout {
  Q_OBJECT

 public:
  explicit PlaceLayout(QWidget* parent);
  ~PlaceLayout() override;

  void place(QWidget* widget, Placement placement);

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& area) override;

 private:
  struct Entry {
    QLayoutItem* item;
    Placement placement;
  };
  QList<Entry> entries_;
};

}  // namespace zorvex::ui
