#include "QtScriptDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "QtText.h"

namespace {

// The script engine's own title when a script gives none.
constexpr const char* kDefaultTitle = "VBScript";

struct Choice {
  QMessageBox::StandardButton button;
  int answer;  // vbOK .. vbNo
};

// The buttons of the vbOKOnly .. vbRetryCancel sets, in the order they are shown.
std::vector<Choice> ButtonSet(int32_t buttons) {
  using B = QMessageBox;
  switch (buttons & 0x7) {
    case 1: return {{B::Ok, 1}, {B::Cancel, 2}};
    case 2: return {{B::Abort, 3}, {B::Retry, 4}, {B::Ignore, 5}};
    case 3: return {{B::Yes, 6}, {B::No, 7}, {B::Cancel, 2}};
    case 4: return {{B::Yes, 6}, {B::No, 7}};
    case 5: return {{B::Retry, 4}, {B::Cancel, 2}};
    default: return {{B::Ok, 1}};
  }
}

QMessageBox::Icon IconOf(int32_t buttons) {
  switch (buttons & 0x70) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QString TitleOr(const automation::Text& title) { return title.empty() ? kDefaultTitle : ToQString(title); }

}  // namespace

int QtScriptDialogs::MsgBox(const automation::Text& prompt, int32_t buttons, const automation::Text& title) {
  QMessageBox box(IconOf(buttons), TitleOr(title), ToQString(prompt), QMessageBox::NoButton,
                  QApplication::activeWindow());
  const std::vector<Choice> choices = ButtonSet(buttons);
  for (const Choice& choice : choices) box.addButton(choice.button);
  const size_t preferred = static_cast<size_t>((buttons & 0x300) >> 8);
  box.setDefaultButton(choices[preferred < choices.size() ? preferred : 0].button);
  box.exec();
  // Closing the box with Escape or its close button counts as its cancel button, else the first.
  const QAbstractButton* clicked = box.clickedButton();
  for (const Choice& choice : choices)
    if (clicked == box.button(choice.button)) return choice.answer;
  for (const Choice& choice : choices)
    if (choice.answer == 2) return 2;
  return choices.front().answer;
}

std::optional<automation::Text> QtScriptDialogs::InputBox(const automation::Text& prompt, const automation::Text& title,
                                                          const automation::Text& defaultText) {
  bool confirmed = false;
  const QString text = QInputDialog::getText(QApplication::activeWindow(), TitleOr(title), ToQString(prompt),
                                             QLineEdit::Normal, ToQString(defaultText), &confirmed);
  if (!confirmed) return std::nullopt;
  return ToText(text);
}
