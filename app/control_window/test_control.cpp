/*
 * Lets an external test drive the control window over standard input and output, one command per
 * line and one answer line per command. StartTestControl watches stdin with a socket notifier,
 * buffers partial reads and hands each complete line to Run, which dispatches on the first word.
 * Commands read the window as JSON, press controls by object name, describe, fill or cancel the
 * modal dialog in front, save a picture of the window, or close it. The window's dialogs run
 * nested event loops, so the notifier keeps firing while they are open.
 */
#include "app/control_window/test_control.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/control_window/main_server.h"

namespace rs::gui {
namespace {

const char* StateName(ServerState state) {
  switch (state) {
    case ServerState::kRunning: return "running";
    case ServerState::kPaused: return "paused";
    case ServerState::kCreated: break;
  }
  return "created";
}

QJsonObject Describe(const QWidget& widget, const QString& text) {
  // Uses isHidden rather than isVisible, so a control reports its own flag even while the window
  // sits hidden in the tray.
  return {{"text", text}, {"visible", !widget.isHidden()}, {"enabled", widget.isEnabled()}};
}

// The text of the message box the window shows, or empty.
QString MessageText(TFMainServer& window) {
  const auto* box = window.findChild<QMessageBox*>("ErrorMessage");
  // Only a box still on screen counts; once it is closed the message reads as empty.
  return box && box->isVisible() ? box->text() : QString();
}

QByteArray Dump(TFMainServer& window) {
  QJsonObject widgets;
  // Unnamed labels, such as the captions, are skipped, and the named ones are keyed by object
  // name.
  for (QLabel* label : window.findChildren<QLabel*>())
    if (!label->objectName().isEmpty()) widgets[label->objectName()] = Describe(*label, label->text());
  for (QLineEdit* edit : window.findChildren<QLineEdit*>()) widgets[edit->objectName()] = Describe(*edit, edit->text());
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
    if (!button->objectName().isEmpty()) widgets[button->objectName()] = Describe(*button, button->text());
  for (QAction* action : window.findChildren<QAction*>())
    if (!action->objectName().isEmpty())
      widgets[action->objectName()] = QJsonObject{{"text", action->text()}, {"enabled", action->isEnabled()}};
  const QJsonObject dump{{"widgets", widgets},
                         {"title", window.windowTitle()},
                         {"width", window.width()},
                         {"height", window.height()},
                         {"visible", window.isVisible()},
                         {"state", StateName(window.State())},
                         {"tray", window.TrayAvailable()},
                         {"tray_picture", window.TrayPicture()},
                         {"timer", window.findChild<QTimer*>("Timer1")->isActive()},
                         {"message", MessageText(window)}};
  return QJsonDocument(dump).toJson(QJsonDocument::Compact);
}

bool Click(TFMainServer& window, const QString& name) {
  // Names are tried in this order, so a message box wins over a button or action with the same
  // name.
  if (auto* box = window.findChild<QMessageBox*>(name)) {
    box->accept();  // the message's OK button
    return true;
  }
  if (auto* button = window.findChild<QAbstractButton*>(name)) {
    button->click();  // does nothing when disabled, as for the operator
    return true;
  }
  if (auto* action = window.findChild<QAction*>(name)) {
    action->trigger();
    return true;
  }
  return false;
}

// The selection dialog in front, as {"kind": "list" | "file", "title", "items", "value"}; null
// when none is open.
QByteArray DescribeDialog() {
  // Only the application's active modal widget is examined, so a dialog behind another one is not
  // seen.
  QWidget* modal = QApplication::activeModalWidget();
  if (auto* list = qobject_cast<QInputDialog*>(modal)) {
    QJsonArray items;
    for (const QString& item : list->comboBoxItems()) items.append(item);
    return QJsonDocument(QJsonObject{{"kind", "list"}, {"title", list->windowTitle()}, {"items", items},
                                     {"value", list->textValue()}}).toJson(QJsonDocument::Compact);
  }
  if (auto* files = qobject_cast<QFileDialog*>(modal))
    return QJsonDocument(QJsonObject{{"kind", "file"}, {"title", files->windowTitle()},
                                     {"value", files->directory().absolutePath()}}).toJson(QJsonDocument::Compact);
  return "null";
}

// Chooses value in the selection dialog in front (empty: cancels it).
bool Choose(const QString& value) {
  QWidget* modal = QApplication::activeModalWidget();
  if (auto* list = qobject_cast<QInputDialog*>(modal)) {
    // An empty value cancels, so there is no way to choose an empty entry.
    if (value.isEmpty()) return list->reject(), true;
    // setTextValue picks the matching entry, and getItem returns that text after accept.
    list->setTextValue(value);
    return list->accept(), true;
  }
  if (auto* files = qobject_cast<QFileDialog*>(modal)) {
    if (value.isEmpty()) return files->reject(), true;
    // The file name box is what the dialog reads on accept, as when the operator types a path.
    if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) name->setText(value);
    files->selectFile(value);
    return static_cast<QDialog*>(files)->accept(), true;  // QFileDialog::accept checks the choice
  }
  return false;
}

void Answer(const QByteArray& line) {
  // Flushed after every line, so a reader waiting on the pipe sees each answer at once.
  std::fwrite(line.constData(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Run(TFMainServer& window, const QString& line) {
  const QString command = line.section(' ', 0, 0);
  // Everything after the first space is the argument, spaces included. For example, "grab /tmp/a
  // b.png" gives "/tmp/a b.png".
  const QString argument = line.section(' ', 1);
  if (command == "dump") return Answer(Dump(window));
  if (command == "click") return Answer(Click(window, argument) ? "ok" : "error no such control");
  if (command == "dialog") return Answer(DescribeDialog());
  if (command == "choose" || command == "cancel")
    return Answer(Choose(command == "choose" ? argument : QString()) ? "ok" : "error no dialog");
  if (command == "grab") return Answer(window.grab().save(argument) ? "ok" : "error cannot save");
  if (command == "close") {
    // Answered before closing, since closing ends the application.
    Answer("ok");
    window.close();
    return;
  }
  Answer("error unknown command");
}

}  // namespace

void StartTestControl(TFMainServer& window) {
  // The notifier is a child of the window and is destroyed with it.
  auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
  auto* pending = new QByteArray;
  // pending outlives every activation and is freed when the notifier is destroyed.
  QObject::connect(notifier, &QObject::destroyed, [pending] { delete pending; });
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier, pending] {
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // End of input or a read error disables the notifier, so it stops firing on a closed stdin.
    if (got <= 0) {
      notifier->setEnabled(false);  // the test went away
      return;
    }
    pending->append(buffer, got);
    // Each complete line is run and then removed, while a trailing partial line waits for the next
    // read. For example, "dump\nclick St" runs dump and keeps "click St".
    for (qsizetype end; (end = pending->indexOf('\n')) >= 0;) {
      const QString line = QString::fromUtf8(pending->left(end)).trimmed();
      pending->remove(0, end + 1);
      if (!line.isEmpty()) Run(window, line);
    }
  });
}

}  // namespace rs::gui
