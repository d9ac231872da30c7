#pragma once
// The window side of the data module's reporting: the request viewer RequestForm and the
// client's log window LOG. The program body registers it with SetDTAReporter; it reaches the
// windows at each call, so it may be registered before they exist.

#include "Datamodule.h"

class TDTAWindowReporter : public IDTAReporter {
public:
  bool ViewerVisible() const override;
  // The response memo of the viewer shows the lines instead of what it held, their secrets
  // masked as everything the viewer shows.
  void ShowResponseLines(const QStringList &Lines) override;
  void DebugLine(const QString &Text) override;
};

// The program's one window reporter (lives as long as the program).
IDTAReporter *DTAWindowReporter();
