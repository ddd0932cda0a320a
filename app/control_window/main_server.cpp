/*
 * Builds and drives the operator's control window around a report server component it owns. The
 * constructor lays out the fixed-size form and the tray menu, then creates the component.
 * FormCreate must follow: it fills the server and database boxes from the settings, asks for them
 * when they are empty, and starts the server. Start, pause and start-up all set the controls
 * through Apply from the StatesFor row, and Apply records the state. Closing pauses the server,
 * destroys the component and quits, and with a notification area the window hides into the tray on
 * its first activation and whenever it is minimised.
 */
#include "app/control_window/main_server.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>

#include "app/control_window/database_list.h"
#include "app/control_window/window_settings.h"
#include "server/admin/server_log.h"
#include "server/admin/server_statistic.h"
#include "server/core/config.h"
#include "server/core/report_server.h"
#include "server/reports/database_setup.h"
#include "server/web/server_variables.h"

namespace rs::gui {
namespace {

// Client area in pixels. setFixedSize makes the window exactly this size, and every geometry below
// is placed inside it.
constexpr int kClientWidth = 338;
constexpr int kClientHeight = 379;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A server cabinet with a status light: the logo (blue), running (green), paused (red).
QPixmap ServerPicture(const QColor& light) {
  // The cabinet is a 22 by 28 rounded box with three slots 6 pixels apart. Only the 6 pixel light
  // at the lower right changes colour.
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 48, 60), 1.5));
  p.setBrush(QColor(96, 110, 128));
  p.drawRoundedRect(QRectF(5, 2, 22, 28), 3, 3);
  p.setBrush(QColor(210, 216, 224));
  for (int slot = 0; slot < 3; ++slot) p.drawRect(QRectF(9, 6 + slot * 6, 14, 3));
  p.setBrush(light);
  p.drawEllipse(QRectF(19, 22, 6, 6));
  return picture;
}

QLabel* Caption(QWidget* parent, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  return label;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name, const QRect& geometry) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setGeometry(geometry);
  return edit;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QRect& geometry, bool enabled) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  button->setEnabled(enabled);
  return button;
}

QLabel* StatusLabel(QWidget* parent, const char* name, const QString& text, const QColor& color, const QRect& geometry) {
  QLabel* label = Caption(parent, text, geometry);
  label->setObjectName(name);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// Restores the cursor when the start or pause routine leaves, also by an exception.
struct HourGlass {
  HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourGlass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// serv_ is created after every widget exists. Its slots are only reached later, through FormCreate
// or the operator.
TFMainServer::TFMainServer(const std::string& config_folder, WindowSettings& settings, const std::string& program_path)
    : settings_(settings), program_path_(program_path) {
  setObjectName("FMainServer");
  BuildForm();
  BuildTray();
  // The server component finishes its own initialisation (configuration, log, services) here,
  // before start-up reads the settings.
  serv_ = std::make_unique<TfrxReportServer>(config_folder, true, "config.xml");
  // A configuration that fails to load only goes to the log; the window is still built.
  if (!serv_->ConfigLoaded()) LogError("cannot load the configuration file " + config_folder + "config.xml");
}

TFMainServer::~TFMainServer() = default;

void TFMainServer::BuildForm() {
  setWindowTitle(QString::fromUtf8("Orvalen 報表伺服器"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(QFont("Tahoma", 8));
  setFixedSize(kClientWidth, kClientHeight);
  // Centres the window in the primary screen's free area. Without a primary screen the window
  // keeps its default position.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // image1_ is a label used only to hold the logo picture.
  image1_ = Caption(this, {}, {8, 8, 32, 32});
  image1_->setObjectName("Image1");
  image1_->setPixmap(ServerPicture(QColor(40, 110, 200)));
  label1_ = StatusLabel(this, "Label1", QString::fromUtf8("Orvalen股份有限公司 報表伺服器"), palette().color(QPalette::WindowText),
                        {48, 6, 282, 17});
  // Timer1Timer replaces this text with the server's SERVER_SOFTWARE variable on its first tick.
  label2_ = StatusLabel(this, "Label2", "Version 2021.12.09.0000", palette().color(QPalette::WindowText), {48, 24, 282, 17});
  label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Caption(this, "Uptime:", {8, 46, 48, 16})->setObjectName("Label12");
  uptime_ = Caption(this, {}, {58, 46, 240, 16});
  uptime_->setObjectName("Uptime");
  label13_ = Caption(this, "?", {306, 46, 24, 16});
  label13_->setObjectName("Label13");
  label3_ = Caption(this, {}, {8, 62, 322, 14});
  label3_->setObjectName("Label3");
  // A plain label made clickable: the event filter installed here calls Label3Click on mouse
  // release.
  label3_->setCursor(Qt::PointingHandCursor);
  label3_->installEventFilter(this);

  auto* group3 = new QGroupBox(this);
  group3->setObjectName("GroupBox3");
  group3->setGeometry(8, 78, 322, 88);
  Caption(group3, QString::fromUtf8("伺服器名稱"), {10, 16, 140, 16});
  Caption(group3, QString::fromUtf8("資料庫名稱"), {160, 16, 150, 16});
  labeled_edit1_ = ReadOnlyEdit(group3, "LabeledEdit1", {10, 32, 144, 22});
  labeled_edit2_ = ReadOnlyEdit(group3, "LabeledEdit2", {160, 32, 152, 22});
  // Placeholder texts that FormCreate replaces when the settings file is readable. The boxes stay
  // disabled, so only the selection in SelectServerAndDatabase changes them.
  labeled_edit1_->setText("127.0.0.1");
  labeled_edit2_->setText("LEDGERDB");
  labeled_edit1_->setEnabled(false);
  labeled_edit2_->setEnabled(false);
  button1_ = Button(group3, "Button1", QString::fromUtf8("更換伺服器及資料庫"), {10, 58, 302, 24}, false);

  auto* group1 = new QGroupBox(this);
  group1->setObjectName("GroupBox1");
  group1->setGeometry(8, 170, 322, 48);
  Caption(group1, "Status:", {10, 18, 44, 18})->setObjectName("Label4");
  // The two status labels share one place, and Apply shows exactly one of them.
  lb_active_ = StatusLabel(group1, "LBActive", "Active", QColor(0, 128, 0), {56, 18, 80, 18});
  lb_inactive_ = StatusLabel(group1, "LBInactive", "Inactive", QColor(200, 0, 0), {56, 18, 80, 18});
  // Hidden to match the created state, whose row keeps active false.
  lb_active_->hide();
  start_btn_ = Button(group1, "StartBtn", QString::fromUtf8("啟動"), {150, 14, 78, 26}, false);
  stop_btn_ = Button(group1, "StopBtn", QString::fromUtf8("暫停"), {234, 14, 78, 26}, false);

  auto* group2 = new QGroupBox(this);
  group2->setObjectName("GroupBox2");
  group2->setGeometry(8, 222, 322, 118);
  struct Box {
    QLineEdit** edit;
    const char* name;
    const char* caption;
    int column, row;
  };
  // Seven statistics boxes in two columns, which Timer1Timer fills.
  const Box boxes[] = {
      {&e_total_sessions_, "ETotalSessions", "Total sessions", 0, 0},
      {&e_total_reports_, "ETotalReports", "Total reports", 0, 1},
      {&e_max_sessions_, "EMaxSessions", "Max sessions", 0, 2},
      {&e_max_reports_, "EMaxReports", "Max reports", 0, 3},
      {&e_current_sessions_, "ECurrentSessions", "Current sessions", 1, 0},
      {&e_current_reports_, "ECurrentReports", "Current reports", 1, 1},
      {&e_errors_, "EErrors", "Errors count", 1, 2},
  };
  for (const Box& box : boxes) {
    // Column 0 starts at x 10 and column 1 at x 166, with rows 24 pixels apart. For example, Max
    // reports (column 0, row 3) gets its caption at y 90 and its edit at (102, 88).
    const int x = box.column == 0 ? 10 : 166, y = 16 + box.row * 24;
    Caption(group2, box.caption, {x, y + 2, 92, 18});
    *box.edit = ReadOnlyEdit(group2, box.name, {x + 92, y, 54, 22});
  }

  design_btn_ = Button(this, "DesignBtn", QString::fromUtf8("報表設計"), {8, 346, 104, 26}, true);
  minimize_btn_ = Button(this, "MinimizeBtn", QString::fromUtf8("視窗最小化"), {117, 346, 104, 26}, false);
  close_btn_ = Button(this, "CloseBtn", QString::fromUtf8("停止伺服器"), {226, 346, 104, 26}, false);

  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  // One tick a second; Apply starts and stops the timer with the state.
  timer1_->setInterval(1000);

  connect(start_btn_, &QPushButton::clicked, this, &TFMainServer::StartBtnClick);
  connect(stop_btn_, &QPushButton::clicked, this, &TFMainServer::StopBtnClick);
  connect(button1_, &QPushButton::clicked, this, &TFMainServer::Button1Click);
  connect(design_btn_, &QPushButton::clicked, this, &TFMainServer::DesignBtnClick);
  connect(minimize_btn_, &QPushButton::clicked, this, &TFMainServer::MinimizeBtnClick);
  // Both close controls go through QWidget::close, so closeEvent does all the shutdown.
  connect(close_btn_, &QPushButton::clicked, this, &QWidget::close);
  connect(timer1_, &QTimer::timeout, this, &TFMainServer::Timer1Timer);
}

void TFMainServer::BuildTray() {
  // The menu and its actions exist even without a notification area, so Apply can always set
  // start1_ and stop1_. Only the icon depends on availability.
  popup_menu1_ = new QMenu(this);
  popup_menu1_->setObjectName("PopupMenu1");
  auto item = [this](const char* name, const char* caption) {
    QAction* action = popup_menu1_->addAction(QString::fromUtf8(caption));
    action->setObjectName(name);
    return action;
  };
  start1_ = item("Start1", "啟動");
  stop1_ = item("Stop1", "暫停");
  popup_menu1_->addSeparator();
  show_win_ = item("ShowWin", "設定");
  popup_menu1_->addSeparator();
  close1_ = item("Close1", "停止");
  connect(start1_, &QAction::triggered, this, &TFMainServer::StartBtnClick);
  connect(stop1_, &QAction::triggered, this, &TFMainServer::StopBtnClick);
  connect(show_win_, &QAction::triggered, this, &TFMainServer::ShowWinClick);
  connect(close1_, &QAction::triggered, this, &QWidget::close);

  // Without a notification area the window never hides (it would be lost); it minimises normally.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  // tray_ stays null without a notification area. TrayAvailable, Apply, MinimizeBtnClick,
  // closeEvent, changeEvent and event all test it.
  tray_ = new QSystemTrayIcon(QIcon(ServerPicture(QColor(0, 170, 0))), this);
  tray_->setToolTip("VivoRedevo Server");
  tray_->setContextMenu(popup_menu1_);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // A click or a double click on the icon brings the window back.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) ShowWinClick();
  });
  tray_->show();
}

bool TFMainServer::TrayAvailable() const { return tray_ != nullptr; }

bool TFMainServer::FormCreate() {
  label13_->setText("?");
  // Sets the created row first, so the controls are defined before any start attempt.
  Apply(ServerState::kCreated);
  // An unreadable settings file leaves the design texts in place.
  if (settings_.Readable()) {
    const ServerChoice startup = settings_.Read(StartupGroup());
    labeled_edit1_->setText(Q(startup.server));
    labeled_edit2_->setText(Q(startup.database));
  }
  // The server box can be empty only when a readable settings file holds no server. In that case a
  // cancelled selection makes start-up return false.
  if (labeled_edit1_->text().isEmpty() && !SelectServerAndDatabase()) return false;
  // A failed start leaves the created state, where the tray's start item stays enabled for a
  // retry.
  StartBtnClick();
  return true;
}

void TFMainServer::Apply(ServerState state) {
  state_ = state;
  const ControlStates s = StatesFor(state);
  start_btn_->setEnabled(s.start_button);
  start1_->setEnabled(s.start_item);
  stop_btn_->setEnabled(s.stop_button);
  stop1_->setEnabled(s.stop_item);
  lb_active_->setVisible(s.active);
  lb_inactive_->setVisible(!s.active);
  // The timer runs only while the server is running, so the statistics freeze when it is paused.
  if (s.timer)
    timer1_->start();
  else
    timer1_->stop();
  tray_picture_ = s.tray_picture;
  // The light is green while running or created and red when paused.
  if (tray_)
    tray_->setIcon(QIcon(ServerPicture(s.tray_picture == kTrayRunning ? QColor(0, 170, 0) : QColor(210, 0, 0))));
}

void TFMainServer::ShowError(const QString& text) {
  // exec waits in a nested event loop until OK is pressed. test_control finds the box by the
  // object name ErrorMessage.
  QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
  box.setObjectName("ErrorMessage");
  box.exec();
}

void TFMainServer::StartBtnClick() {
  // Stops a second start, from the tray item or FormCreate, while the server is already running.
  if (state_ == ServerState::kRunning) return;
  QString failure;
  {
    HourGlass busy;
    // Backend, user, password and driver come from the settings. Server and database are taken
    // from the two boxes instead.
    DatabaseLogin login = settings_.Login();
    login.server = labeled_edit1_->text().toStdString();
    login.database = labeled_edit2_->text().toStdString();
    std::string problem;
    try {
      // Either the connection text or the check can throw. Both end up in problem, so Open is only
      // reached after a successful check.
      serv_->SetDatabaseConnection(RunningConnection(login));
      problem = CheckServerConnection();
    } catch (const std::exception& e) {
      problem = e.what();
    }
    if (!problem.empty()) {
      // The reason names hosts and users, never the password; the log keeps it for the operator.
      LogError("Error database connection! " + problem);
      failure = "Error database connection!\n" + Q(problem);
    } else {
      // If Open leaves the component inactive, the state and controls stay as they were and no
      // message is shown.
      serv_->Open();
      if (serv_->Active()) Apply(ServerState::kRunning);
    }
  }
  // The message waits for the operator with the normal cursor; the window stays usable.
  if (!failure.isEmpty()) ShowError(failure);
}

void TFMainServer::StopBtnClick() {
  HourGlass busy;
  // Stopped before Close, so no tick reads the statistics of a closing server.
  timer1_->stop();
  serv_->Close();
  // Applies the paused row even if the server never started, so closeEvent always ends in that
  // row.
  Apply(ServerState::kPaused);
}

void TFMainServer::ShowWinClick() {
  // showNormal brings the window back whether it was hidden or minimised.
  showNormal();
  raise();
  activateWindow();
}

void TFMainServer::MinimizeBtnClick() {
  // Without a tray, hiding would leave no way back, so the window minimises instead.
  if (tray_)
    hide();
  else
    showMinimized();
}

void TFMainServer::Timer1Timer() {
  const TfrxServerStatistic* s = GlobalStatistic();
  // While there is no statistics object, the boxes keep their previous texts.
  if (!s) return;
  e_total_sessions_->setText(QString::number(s->TotalSessionsCount()));
  e_total_reports_->setText(QString::number(s->TotalReportsCount()));
  e_max_sessions_->setText(QString::number(s->MaxSessionsCount()));
  e_max_reports_->setText(QString::number(s->MaxReportsCount()));
  e_errors_->setText(QString::number(s->TotalErrors()));
  e_current_sessions_->setText(QString::number(s->CurrentSessionsCount()));
  e_current_reports_->setText(QString::number(s->CurrentReportsCount()));
  uptime_->setText(Q(s->FormatUpTime()));
  label2_->setText("Version: " + Q(serv_->Variables().GetValue("SERVER_SOFTWARE")));
}

void TFMainServer::DesignBtnClick() {
  const TfrxConfig& config = GlobalConfig();
  // The reports path setting, resolved with the configuration folder, is where the file dialog
  // opens.
  const std::string folder = ResolvePath(config.GetValue("server.reports.path"), config.ConfigFolder());
  const QString file = QFileDialog::getOpenFileName(this, {}, Q(folder), "VivoRedevo file (*.fr3)");
  if (file.isEmpty()) return;
  // There is no designer on this system: the desktop's application for templates opens it.
  QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TFMainServer::Button1Click() {
  // Changing the server is allowed only while paused, the only StatesFor row with the start button
  // enabled.
  if (!start_btn_->isEnabled()) {
    ShowError(QString::fromUtf8("請先按暫停再更換伺服器或資料庫"));
    return;
  }
  // A cancelled or failed selection closes the window, which pauses the server and ends the
  // program.
  if (!SelectServerAndDatabase()) {
    close();
    return;
  }
  StartBtnClick();
}

void TFMainServer::Label3Click() {
  // fromUserInput also accepts text without a scheme, such as a bare host name.
  if (!label3_->text().isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(label3_->text()));
}

bool TFMainServer::SelectServerAndDatabase() {
  // The last choice is kept in a settings group tied to program_path_, apart from the start-up
  // group that FormCreate reads.
  const std::string group = SelectionGroup(program_path_);
  const ServerChoice saved = settings_.Read(group);
  DatabaseLogin login = settings_.Login();

  QStringList servers;
  for (const std::string& candidate : {saved.server, std::string("127.0.0.1"), std::string("localhost")})
    if (!candidate.empty() && !servers.contains(Q(candidate))) servers << Q(candidate);
  bool chosen = false;
  const QString server = QInputDialog::getItem(this, QString::fromUtf8("請先選擇伺服器"), {}, servers,
                                               std::max<int>(0, servers.indexOf(Q(saved.server))), true, &chosen);
  if (!chosen || server.isEmpty()) return false;
  // Stored at once, so a cancel in the database step still leaves the server remembered.
  settings_.Write(group, kServerNameKey, server.toStdString());
  login.server = server.toStdString();

  QString database;
  if (login.backend == kBackendSqlite) {
    // For SQLite the server only fills the box. The database is a file picked in a dialog that
    // starts at the saved path.
    labeled_edit1_->setText(server);
    database = QFileDialog::getOpenFileName(this, QString::fromUtf8("請先選擇資料庫"), Q(saved.database),
                                            "SQLite database (*.sqlite *.sqlite3 *.db);;All files (*)");
    if (database.isEmpty()) return false;
  } else {
    std::vector<std::string> names;
    // A connection or backend error ends the selection before the server box changes.
    try {
      names = ListDatabases(login);
    } catch (const std::exception& e) {
      ShowError(QString::fromUtf8("找不到伺服器") + "\n" + Q(e.what()));
      return false;
    }
    labeled_edit1_->setText(server);
    QStringList items;
    for (const std::string& name : names) items << Q(name);
    const int index = items.indexOf(Q(saved.database));
    // The list is not editable, and a saved name that is missing from it falls back to the first
    // entry.
    database = QInputDialog::getItem(this, QString::fromUtf8("請先選擇資料庫"), {}, items, std::max(0, index), false, &chosen);
    if (!chosen || database.isEmpty()) return false;
  }
  // Reached only after both choices, so the boxes now hold what StartBtnClick will use.
  settings_.Write(group, kDatabaseNameKey, database.toStdString());
  labeled_edit2_->setText(database);
  return true;
}

void TFMainServer::closeEvent(QCloseEvent* event) {
  // serv_ is null after the first close, so a repeated closeEvent skips the pause and the
  // teardown.
  if (serv_) {
    StopBtnClick();
    // Destroying the component stops its threads and writes "Stopped" and the totals.
    serv_.reset();
  }
  if (tray_) tray_->hide();
  event->accept();
  // Ends the event loop explicitly, since the window may be closed from the tray menu while it is
  // hidden.
  QApplication::quit();
}

void TFMainServer::changeEvent(QEvent* event) {
  // Minimised with a notification area: the window lives in the tray until shown again.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_) QTimer::singleShot(0, this, &QWidget::hide);
  QWidget::changeEvent(event);
}

bool TFMainServer::event(QEvent* event) {
  // The first activation sends the window to the tray, where it lives in normal operation.
  if (event->type() == QEvent::WindowActivate && tray_ && !sent_to_tray_) {
    sent_to_tray_ = true;
    // Posted, so the activation finishes before the window hides.
    QTimer::singleShot(0, this, &TFMainServer::MinimizeBtnClick);
  }
  return QWidget::event(event);
}

bool TFMainServer::eventFilter(QObject* watched, QEvent* event) {
  // The event is still passed on, so the label handles the release as usual.
  if (watched == label3_ && event->type() == QEvent::MouseButtonRelease) Label3Click();
  return QWidget::eventFilter(watched, event);
}

}  // namespace rs::gui
