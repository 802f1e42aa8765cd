#pragma once
// Command numbers of the main frame's menu bar, toolbar, accelerators and tray menu, and the
// numbers of its status-bar panes.
namespace shell::cmd {

// Framework commands.
inline constexpr unsigned ID_FILE_NEW = 57600;
inline constexpr unsigned ID_FILE_OPEN = 57601;
inline constexpr unsigned ID_FILE_PRINT_SETUP = 57606;
inline constexpr unsigned ID_FILE_PRINT = 57607;
inline constexpr unsigned ID_APP_ABOUT = 57664;
inline constexpr unsigned ID_APP_EXIT = 57665;
inline constexpr unsigned ID_VIEW_TOOLBAR = 59392;
inline constexpr unsigned ID_VIEW_STATUS_BAR = 59393;

// Menu "文件(&F)".
inline constexpr unsigned ID_CHANGE_PASSWORD = 32771;
inline constexpr unsigned ID_USER_INFO = 32772;
inline constexpr unsigned ID_SYSTEM_SETUP = 32790;
inline constexpr unsigned ID_AUX_SETUP = 32786;
inline constexpr unsigned ID_BUS_SETUP = 32797;
inline constexpr unsigned ID_CHANNEL_SETUP = 32801;
inline constexpr unsigned ID_MAS_SETUP = 32805;
inline constexpr unsigned ID_DATA_MAINTENANCE = 32784;
// Menu "工具(&T)".
inline constexpr unsigned ID_SEND_SMS = 32808;
inline constexpr unsigned ID_SEND_FAX = 32809;
inline constexpr unsigned ID_SEND_MMS = 32810;
inline constexpr unsigned ID_BIRTHDAY_SMS = 32781;
inline constexpr unsigned ID_ANNUAL_CHECK_SMS = 32798;
inline constexpr unsigned ID_INSURANCE_SMS = 32799;
inline constexpr unsigned ID_REGION_LOOKUP = 32800;
inline constexpr unsigned ID_REFERRAL = 32806;
inline constexpr unsigned ID_CALL_TYPES = 32820;
inline constexpr unsigned ID_WHITELIST = 32824;
// Menu "帮助(&H)".
inline constexpr unsigned ID_HELP_DOCUMENT = 32785;
inline constexpr unsigned ID_CHECK_UPDATE = 32813;
// "查看短信列表": the selected box of the unsent or sent SMS page (no menu item of its own).
inline constexpr unsigned ID_VIEW_SMS_LIST = 32777;
// Accelerator Ctrl+Alt+A.
inline constexpr unsigned ID_ABOUT_KEY = 32796;

// Toolbar buttons, in toolbar order.
inline constexpr unsigned ID_TB_SEND_SMS = 32779;
inline constexpr unsigned ID_TB_SEND_MMS = 32811;
inline constexpr unsigned ID_TB_USER_INFO = 32774;
inline constexpr unsigned ID_TB_ACCOUNT = 32795;
inline constexpr unsigned ID_TB_FEEDBACK = 32789;
inline constexpr unsigned ID_TB_RECHARGE = 32788;
inline constexpr unsigned ID_TB_WEB_PLATFORM = 32815;
inline constexpr unsigned ID_TB_PHONE = 32817;
inline constexpr unsigned ID_TB_BANNER = 32782;

// Tray pop-up menu.
inline constexpr unsigned ID_TRAY_SHOW = 3025;
inline constexpr unsigned ID_TRAY_SEND_SMS = 3026;
inline constexpr unsigned ID_TRAY_SEND_MMS = 3027;
inline constexpr unsigned ID_TRAY_EXIT = 3028;

// Status bar: the notice pane, and the lock-key indicators.
inline constexpr int ID_NOTICE_PANE = 104;
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;

// The tray icon's ID.
inline constexpr unsigned ID_TRAY_ICON = 125;

}  // namespace shell::cmd
