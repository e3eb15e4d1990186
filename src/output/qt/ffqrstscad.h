#pragma once
// The report form: holds the definition of the print report of the whole
// register and opens its preview. Never shown itself.
#include <QObject>

class TFFQRSTSCAD : public QObject {
    Q_OBJECT
public:
    explicit TFFQRSTSCAD(QObject* parent = nullptr);
    ~TFFQRSTSCAD() override;
};

extern TFFQRSTSCAD* FFQRSTSCAD;
