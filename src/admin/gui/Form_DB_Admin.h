#pragma once
// TDB_Admin ("DB_Admin"): the local database window of the administration module. It shows the
// state of every local table, creates the local database with its module account and tables,
// loads the document templates, reloads one table on request and drops the whole database. The work
// is the options object's (Local_DB_*); the window sequences it, shows the log of a long step in
// its own memo and reports the outcome.

#include "TesvarUtil.h"
#include "Tesvar_Types.h"
#include "UBase_Form.h"
#include "ULogStrings.h"

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TMemTableModel;

class TDB_Admin : public TBase_Form {
  Q_OBJECT
public:
  explicit TDB_Admin(QWidget *AOwner = nullptr);
  ~TDB_Admin() override;

  // The name of the module's local database.
  static inline const QString DBName = QStringLiteral("Tesvar_Local");

  // Called once after creation: shows the window and opens the database, offering to create it
  // when it is missing. The window closes itself when there is nothing to show.
  void OpenForm();

  // The window's commands, as its buttons run them.
  void btnLoad_TableDataClick();
  void btnCreateDBClick();
  void btnCreateTabClick();
  void btnTemlpatesClick();
  void btnDeleteDBClick();
  void btnPnlCloseClick();

  // The local table of the focused grid row.
  TLocTable LT;

  QFrame *LocDB_Panel = nullptr;
  QTableView *Grid = nullptr;
  QLabel *lblEmpty = nullptr; // "Нет данных" over an empty grid
  QFrame *pnlProgress = nullptr;
  QPushButton *btnStop = nullptr;
  QProgressBar *ProgressBar = nullptr;

  QFrame *DbCreate_Panel = nullptr;
  QPlainTextEdit *Memo = nullptr;
  QPushButton *btnPnlClose = nullptr;

  QPushButton *btnLoad_TableData = nullptr;
  QCheckBox *chFull = nullptr;
  QPushButton *btnCreateDB = nullptr;
  QPushButton *btnCreateTab = nullptr;
  QPushButton *btnTemlpates = nullptr;
  QPushButton *btnDeleteDB = nullptr;
  QPushButton *btnClose = nullptr;

protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  // The log's lines while a step runs.
  class TMemoSink : public ILogSink {
  public:
    explicit TMemoSink(QPlainTextEdit *&memo) : m_memo(memo) {}
    void AddLines(const QStringList &lines) override;
    void ShowLines(const QStringList &lines) override;

  private:
    QPlainTextEdit *&m_memo;
  };

  void buildWindow();
  // One step: the creation panel shown, the button held down and the log in Memo while Work
  // runs. A second command while one runs is refused.
  TOperationResult runStep(QPushButton *Button, const std::function<TOperationResult()> &Work);
  TOperationResult stepCreateDatabase();
  TOperationResult stepCreateTables();
  TOperationResult stepLoadTemplates();
  // The module account's connection and the state rows shown again.
  void reconnectAndRefill();
  void refill();
  void closeConnection();
  void currentRowChanged();
  void updateEmptyText();
  void log(const QString &text);
  void logError(const QString &text);

  TMemTableModel *m_model = nullptr;
  TMemoSink m_memoSink{Memo};
  bool m_busy = false;
};
