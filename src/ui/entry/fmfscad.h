#pragma once
// The entry dialog: inserts entries in a continuous series and modifies the
// current one, with its checks.
#include <QDialog>

class TFMFSCAD : public QDialog {
    Q_OBJECT
public:
    explicit TFMFSCAD(QWidget* parent = nullptr);
    ~TFMFSCAD() override;
};

extern TFMFSCAD* FMFSCAD;
