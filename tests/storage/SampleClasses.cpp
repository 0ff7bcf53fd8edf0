// Property tables of the test classes.

#include "tests/storage/SampleClasses.h"

// Gives the sample classes the property tables that name their stored fields, and builds the child
// objects of the two classes that need code for it. A table is a function-local static: it is
// built on the first call, and the reference returned stays valid until the program ends.
// TSampleOwner ties the classes together, holding a nested object and two lists.
const TPropertyTable &TSample::StaticPublishedProperties()
{
    // Colour is given with its first and last value, Red and Blue, so a colour added after Blue
    // needs the bound changed here.
    static const TPropertyTable table = TPublished<TSample>()
                                            .Field("Count", &TSample::Count)
                                            .Field("Level", &TSample::Level)
                                            .Field("Letter", &TSample::Letter)
                                            .Field("Symbol", &TSample::Symbol)
                                            .Field("Options", &TSample::Options)
                                            .Field("Enabled", &TSample::Enabled)
                                            .Enumeration("Colour", &TSample::Colour, TColour::Red, TColour::Blue)
                                            .Field("Ratio", &TSample::Ratio)
                                            .Field("Name", &TSample::Name)
                                            .Field("OnChange", &TSample::OnChange)
                                            .Field("Big", &TSample::Big)
                                            .Field("Extra", &TSample::Extra);
    return table;
}

const TPropertyTable &TSampleList::StaticPublishedProperties()
{
    // The list has no fields of its own to publish; its items come from CreateItem.
    static const TPropertyTable table = TPublished<TSampleList>();
    return table;
}

const TPropertyTable &TCircle::StaticPublishedProperties()
{
    static const TPropertyTable table = TPublished<TCircle>().Field("Radius", &TCircle::Radius);
    return table;
}

const TPropertyTable &TSquare::StaticPublishedProperties()
{
    static const TPropertyTable table = TPublished<TSquare>().Field("Side", &TSquare::Side);
    return table;
}

const TPropertyTable &TShapeList::StaticPublishedProperties()
{
    static const TPropertyTable table = TPublished<TShapeList>();
    return table;
}

std::unique_ptr<TXMLClass> TShapeList::CreateItemByName(const QString &className)
{
    // The match is exact, case included. An unknown name yields null, and a new shape class needs
    // its own branch here.
    if (className == QLatin1String("TCircle"))
        return Create<TCircle>(this);
    if (className == QLatin1String("TSquare"))
        return Create<TSquare>(this);
    return nullptr;
}

const TPropertyTable &TSampleWithDefaults::StaticPublishedProperties()
{
    // Only Note is listed, as the other fields belong to TSample's table.
    static const TPropertyTable table = TPublished<TSampleWithDefaults>().Field("Note", &TSampleWithDefaults::Note);
    return table;
}

// The three children are const pointers, so they must be made here and cannot be replaced later,
// only filled. Optional stays null.
TSampleOwner::TSampleOwner(TXMLClass *owner)
    : TXMLClass(owner),
      Nested(Create<TSampleWithDefaults>(this)),
      Samples(Create<TSampleList>(this)),
      Shapes(Create<TShapeList>(this))
{
}

const TPropertyTable &TSampleOwner::StaticPublishedProperties()
{
    static const TPropertyTable table = TPublished<TSampleOwner>()
                                            .Field("Title", &TSampleOwner::Title)
                                            .Field("Nested", &TSampleOwner::Nested)
                                            .Field("Optional", &TSampleOwner::Optional)
                                            .Field("Samples", &TSampleOwner::Samples)
                                            .Field("Shapes", &TSampleOwner::Shapes);
    return table;
}
