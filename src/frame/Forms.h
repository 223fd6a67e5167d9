#pragma once

namespace kvr::ui {

class TMainForm;
class TAboutBox;
class TChartScaleDlg;
class TWarning1;
class TCommunicate4;
class TDisplayNameDlg;
class TSelectFileSize;

// The seven forms created at start, in their creation order; they live until exit.
struct Forms {
    TMainForm* MainForm = nullptr;
    TAboutBox* AboutBox = nullptr;
    TChartScaleDlg* ChartScaleDlg = nullptr;
    TWarning1* Warning1 = nullptr;
    TCommunicate4* Communicate4 = nullptr;
    TDisplayNameDlg* DisplayNameDlg = nullptr;
    TSelectFileSize* SelectFileSize = nullptr;
};
Forms& forms();

// Creates the seven start-up forms in order (the application title is set first).
void createStartupForms();
void destroyStartupForms();
// Shows the frame as the program starts it: maximised, with a restored size centred on the
// desktop.
void showMainWindow();

}  // namespace kvr::ui
