#pragma once
// Stored classes used by the storage tests: one property of every kind, nested objects, a
// plain list, a list by class name, and a class with its own defaults.

#include "storage/XMLClass.h"

#include <QFlags>
#include <QVariant>

#include <functional>

enum class TColour { Red, Green, Blue };

enum TOption { OptionA = 1, OptionB = 2, OptionC = 4 };
Q_DECLARE_FLAGS(TOptions, TOption)

class TSample : public TXMLClass {
    KORVEX_PUBLISHED(TSample, TXMLClass)
public:
    using TXMLClass::TXMLClass;

    qint32 Count = 0;
    quint8 Level = 0;
    char Letter = 'a';
    QChar Symbol = QLatin1Char('x');
    TOptions Options;
    bool Enabled = false;
    TColour Colour = TColour::Red;
    double Ratio = 0;
    QString Name;
    std::function<void()> OnChange;
    qint64 Big = 0;
    QVariant Extra;
};

class TSampleList : public TXMLClassList {
    KORVEX_PUBLISHED(TSampleList, TXMLClassList)
public:
    using TXMLClassList::TXMLClassList;
    TSample *Items(int index) const { return static_cast<TSample *>(TXMLClassList::Items(index)); }

protected:
    std::unique_ptr<TXMLClass> CreateItem() override { return Create<TSample>(this); }
};

class TCircle : public TXMLClass {
    KORVEX_PUBLISHED(TCircle, TXMLClass)
public:
    using TXMLClass::TXMLClass;
    qint32 Radius = 0;
};

class TSquare : public TXMLClass {
    KORVEX_PUBLISHED(TSquare, TXMLClass)
public:
    using TXMLClass::TXMLClass;
    qint32 Side = 0;
};

class TShapeList : public TXMLClassListExt {
    KORVEX_PUBLISHED(TShapeList, TXMLClassListExt)
public:
    using TXMLClassListExt::TXMLClassListExt;

protected:
    std::unique_ptr<TXMLClass> CreateItemByName(const QString &className) override;
};

// Its own defaults: SetDefaults puts Count to 5 (and nothing else).
class TSampleWithDefaults : public TSample {
    KORVEX_PUBLISHED(TSampleWithDefaults, TSample)
public:
    using TSample::TSample;
    void SetDefaults() override { Count = 5; }
    QString Note;
};

// A tree: a nested object, an optional nested object, a list and a list by class name.
class TSampleOwner : public TXMLClass {
    KORVEX_PUBLISHED(TSampleOwner, TXMLClass)
public:
    explicit TSampleOwner(TXMLClass *owner = nullptr);

    QString Title;
    const std::unique_ptr<TSampleWithDefaults> Nested;
    TSample *Optional = nullptr;   // not owned; nothing by default
    const std::unique_ptr<TSampleList> Samples;
    const std::unique_ptr<TShapeList> Shapes;
};
