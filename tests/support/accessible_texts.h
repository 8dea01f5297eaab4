#pragma once

#include <QAccessible>
#include <QStringList>

namespace zorvex::testing {

// What a screen reader reads out below `node`: the names of its static texts, a few levels deep.
inline QStringList accessible_texts_under(QAccessibleInterface* node, int depth = 0) {
  QStringList names;
  if (node == nullptr || depth > 10) return names;
  if (node->role() == QAccessible::StaticText) names << node->text(QAccessible::Name);
  for (int i = 0; i < node->childCount(); ++i)
    names << accessible_texts_under(node->child(i), depth + 1);
  return names;
}

}  // namespace zorvex::testing
