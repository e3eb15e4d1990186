#pragma once
// The documentation window, shown modally when a document is missing.
#include <QDialog>

class TFFINFO : public QDialog {
    Q_OBJECT
public:
    explicit TFFINFO(QWidget* parent = nullptr);
    ~TFFINFO() override;
};

extern TFFINFO* FFINFO;
