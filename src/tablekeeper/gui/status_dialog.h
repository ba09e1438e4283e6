#pragma once
// The progress dialog "Database Progress": created at program start with its progress component active, so
// that every engine operation's progress reaches it; the commands show it around pack, reindex, empty and the
// table import. A percentage shows in the gauge; a message alone (-1) in the panel.
#include <QDialog>

#include "tablekeeper/model/db_progress.h"

class QFrame;
class QLabel;
class QProgressBar;

namespace harvelo::tablekeeper::gui {

class TdlgStatus : public QDialog {
  Q_OBJECT
 public:
  TdlgStatus(dbase::CallbackRegistry& session, QWidget* parent = nullptr);

  TDBProgress& DBProgress1() { return progress_; }
  QProgressBar* gauDBStatus() const { return gauge_; }
  QLabel* panBackgroundCaption() const { return panelCaption_; }

 private:
  void DBProgress1StatusChange(TDBProgress& sender, bool& abort);
  void DBProgress1CheckCancelQuery(TDBProgress& sender, bool& abort);

  TDBProgress progress_;
  QFrame* panBackground_ = nullptr;
  QLabel* panelCaption_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  bool abort_ = false;  // no control sets it: the dialog offers no way to abort
};

}  // namespace harvelo::tablekeeper::gui
