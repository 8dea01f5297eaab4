/*
 * Gives CardHost an accessibility interface that lists only those child widgets that are neither
 * hidden nor windows. The first host made installs a factory, which Qt asks for an interface by
 * class name. The count, the lookup by index and the reverse lookup all go through shown(), so
 * they number the children alike.
 */
#include "ui/shell/card_host.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zorvex::ui {
namespace {

class ShownChildrenAccessible : public QAccessibleWidget {
 public:
  explicit ShownChildrenAccessible(QWidget* host) : QAccessibleWidget(host, QAccessible::Client) {}

  int childCount() const override { return static_cast<int>(shown().size()); }

  QAccessibleInterface* child(int index) const override {
    const QWidgetList children = shown();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children[index]);
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    // An object that is no widget casts to null, which shown() never holds, so the answer is -1.
    return static_cast<int>(shown().indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  QWidgetList shown() const {
    QWidgetList children;
    for (QObject* object : widget()->children())
      if (auto* child = qobject_cast<QWidget*>(object);
          child != nullptr && !child->isWindow() && !child->isHidden())
        children.append(child);
    return children;
  }
};

QAccessibleInterface* card_host_accessible(const QString& class_name, QObject* object) {
  // Null leaves objects of other classes to Qt's other factories.
  if (class_name != QLatin1String(CardHost::staticMetaObject.className())) return nullptr;
  auto* host = qobject_cast<QWidget*>(object);
  return host != nullptr ? new ShownChildrenAccessible(host) : nullptr;
}

}  // namespace

CardHost::CardHost(QWidget* parent) : QWidget(parent) {
  // A static local is initialised once, so further hosts do not install the factory again.
  static const bool factory_installed = (QAccessible::installFactory(card_host_accessible), true);
  (void)factory_installed;
}

}  // namespace zorvex::ui
