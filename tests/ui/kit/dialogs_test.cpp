/*
 * Checks the dialog helpers on two levels. Most tests swap in a runner that records each request
 * and gives a fixed answer; the last opens the real question box and presses its buttons from a
 * timer.
 */
#include "ui/kit/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace zorvex::ui {
namespace {

// Answers every dialog with a fixed answer and remembers what it was asked.
class AnsweringRunner {
 public:
  // The installed runner captures this, so the object has to stay where it is until its destructor
  // puts the previous runner back.
  explicit AnsweringRunner(DialogAnswer answer) : answer_(std::move(answer)) {
    previous_ = set_dialog_runner([this](const DialogRequest& request) {
      requests.push_back(request);
      return answer_;
    });
  }
  ~AnsweringRunner() { set_dialog_runner(std::move(previous_)); }

  std::vector<DialogRequest> requests;

 private:
  DialogAnswer answer_;
  DialogRunner previous_;
};

TEST(Dialogs, CarryTheirTitlesAndTexts) {
  // One answer serves both kinds of question: the flag for yes or no, the text for the input
  // dialog.
  AnsweringRunner runner({true, "nowa grupa"});
  show_error(nullptr, "Nie udało się");
  show_info(nullptr, "Zapisano");
  show_warning(nullptr, "Brak miejsca");
  EXPECT_TRUE(ask_yes_no(nullptr, "Usunąć grę?"));
  EXPECT_TRUE(ask_yes_no(nullptr, "Wyjść?", "Wyjście"));
  EXPECT_EQ(ask_text(nullptr, "Nowa grupa", "Nazwa grupy:"), QString("nowa grupa"));

  struct Expected {
    DialogKind kind;
    QString title;
    QString text;
  };
  // Listed in the order of the calls above. The first four use default titles, while "Wyjście"
  // replaces the default "Potwierdzenie".
  const std::vector<Expected> expected = {
      {DialogKind::error, "Błąd", "Nie udało się"},
      {DialogKind::info, "Sukces", "Zapisano"},
      {DialogKind::warning, "Uwaga", "Brak miejsca"},
      {DialogKind::question, "Potwierdzenie", "Usunąć grę?"},
      {DialogKind::question, "Wyjście", "Wyjść?"},
      {DialogKind::text_input, "Nowa grupa", "Nazwa grupy:"},
  };
  // Must stop the test on a mismatch, because the loop indexes both lists by the expected size.
  ASSERT_EQ(runner.requests.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(runner.requests[i].kind, expected[i].kind) << i;
    EXPECT_EQ(runner.requests[i].title, expected[i].title) << i;
    EXPECT_EQ(runner.requests[i].text, expected[i].text) << i;
  }
}

TEST(Dialogs, RefusalAndCancelAnswerNo) {
  AnsweringRunner runner({false, "ignored"});
  EXPECT_FALSE(ask_yes_no(nullptr, "Usunąć grę?"));
  // A cancelled input gives no value at all, not an empty string, and the runner's text is
  // dropped.
  EXPECT_EQ(ask_text(nullptr, "Nowa grupa", "Nazwa grupy:"), std::nullopt);
}

// The real question box, answered by pressing its Polish buttons.
TEST(Dialogs, RealQuestionBoxAnswersByItsPolishButtons) {
  for (const auto& [button_text, expected] : {std::pair{"Tak", true}, std::pair{"Nie", false}}) {
    QStringList seen;
    QString title;
    // Queued before the question is asked, because ask_yes_no blocks; the timer then fires inside
    // the box's own event loop.
    QTimer::singleShot(0, [&, text = QString(button_text)] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      // Collects every label before clicking, since the click ends the dialog.
      for (QAbstractButton* button : box->buttons()) seen << button->text();
      for (QAbstractButton* button : box->buttons())
        if (button->text() == text) button->click();
    });
    EXPECT_EQ(ask_yes_no(nullptr, "Usunąć grę?"), expected);
    EXPECT_EQ(title, "Potwierdzenie");
    // Button order can differ between platforms, so only the set of labels is compared.
    seen.sort();
    EXPECT_EQ(seen, QStringList({"Nie", "Tak"}));
  }
}

}  // namespace
}  // namespace zorvex::ui
