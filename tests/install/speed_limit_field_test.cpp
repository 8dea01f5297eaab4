/*
 * Drives the speed limit field the way a user does: text goes into the entry, a click on the save
 * button or the Return key submits it, and a lambda in the place of the store records the number
 * it receives. Each case checks the number handed over, the message and the text left in the entry
 * together, since a rejected or unsaved input must stay visible for correction.
 */
#include "install/speed_limit_field.h"

#include "install/speed_limit_setting.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_label.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zorvex::ui {
namespace {

TEST(SpeedLimitField, SavesWhatIsALimitAndExplainsWhatIsNot) {
  struct Case {
    QString typed;
    bool stores;  // what the store answers
    std::optional<double> applied;
    QString message;
    QString shown;  // the field afterwards
  };
  const std::vector<Case> cases = {
      {"2.5", true, 2.5, "✅ Zapisano: 2,5 MB/s", "2,5"},
      {"", true, 0.0, "✅ Zapisano: bez limitu", "0"},
      {"-3", true, std::nullopt, QString::fromUtf8(SPEED_LIMIT_INVALID_TEXT.data()), "-3"},
      {"szybko", true, std::nullopt, QString::fromUtf8(SPEED_LIMIT_INVALID_TEXT.data()), "szybko"},
      {"5", false, 5.0, "❌ Nie można zapisać limitu prędkości", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Stays empty when the callback is not reached, which sets the rejected "-3" and "szybko"
    // apart from an empty entry, which hands over 0.0.
    std::optional<double> applied;
    SpeedLimitField field(nullptr, 1, [&](double mb) {
      applied = mb;
      return c.stores;
    });
    EXPECT_EQ(field.entry()->text(), "1");
    field.entry()->setText(c.typed);
    QTest::mouseClick(field.save_button(), Qt::LeftButton);
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(field.message()->text(), c.message);
    EXPECT_EQ(field.entry()->text(), c.shown);
  }

  std::optional<double> by_enter;
  SpeedLimitField field(nullptr, 0, [&](double mb) {
    by_enter = mb;
    return true;
  });
  field.entry()->setText("7");
  QTest::keyClick(field.entry(), Qt::Key_Return);
  EXPECT_EQ(by_enter, 7.0);
}

}  // namespace
}  // namespace zorvex::ui
