// TFMainServer: the operator's control window. It owns the report server component, starts and
// pauses it, shows its state and statistics once a second, lives in the notification area when
// the desktop has one, and stops the server when it closes.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "app/control_window/control_state.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTimer;

namespace rs {
class TfrxReportServer;
}

namespace rs::gui {

class WindowSettings;

class TFMainServer : public QWidget {
  Q_OBJECT

 public:
  // config_folder: the server's configuration folder (with config.xml).
  TFMainServer(const std::string& config_folder, WindowSettings& settings, const std::string& program_path);
  ~TFMainServer() override;

  // Start-up: reads the remembered server and database, asks for them when none is remembered,
  // then starts. False when the operator cancelled the selection (the program should end).
  bool FormCreate();

  ServerState State() const { return state_; }
  bool TrayAvailable() const;
  int TrayPicture() const { return tray_picture_; }

 public slots:
  void StartBtnClick();
  void StopBtnClick();
  void ShowWinClick();
  void MinimizeBtnClick();
  void Timer1Timer();
  void DesignBtnClick();
  void Button1Click();
  void Label3Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildForm();
  void BuildTray();
  void Apply(ServerState state);
  bool SelectServerAndDatabase();
  void ShowError(const QString& text);

  WindowSettings& settings_;
  std::string program_path_;
  std::unique_ptr<TfrxReportServer> serv_;
  ServerState state_ = ServerState::kCreated;
  int tray_picture_ = kTrayRunning;
  bool sent_to_tray_ = false;

  QLabel *image1_, *label1_, *label2_, *label3_, *label13_, *uptime_;
  QLineEdit *labeled_edit1_, *labeled_edit2_;
  QPushButton *button1_, *start_btn_, *stop_btn_, *design_btn_, *minimize_btn_, *close_btn_;
  QLabel *lb_active_, *lb_inactive_;
  QLineEdit *e_total_sessions_, *e_total_reports_, *e_max_sessions_, *e_max_reports_, *e_current_sessions_,
      *e_current_reports_, *e_errors_;
  QTimer* timer1_;
  QMenu* popup_menu1_;
  QAction *start1_, *stop1_, *show_win_, *close1_;
  QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace rs::gui
