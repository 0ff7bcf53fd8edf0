#pragma once
// The routines that map stored objects onto XML elements and back, and copy one object into
// another, all by walking published properties. TXMLOptionsSerializer runs them; a load error
// is thrown (EXmlError, or the reason a value did not convert) for the serializer to absorb.
//
// Values are written as: ordinals in decimal (a character as its code, a set as its bit mask),
// Booleans as "True"/"False", floating point with up to 15 significant digits and "." as the
// decimal separator, text as it is (UTF-8 in the file). Ignored kinds give an empty element.

#include "platform/xml/XmlDocument.h"

#include <QString>

class TXMLClass;

// Brings the object and every nested object to their defaults: every list in the tree is
// emptied, other values change only where a class's SetDefaults changes them.
void ResetToDefaults(TXMLClass *object);

// Fills the object from the element; `caption` names the item elements of plain lists.
void LoadObject(TXMLClass *object, const TXmlNode &element, const QString &caption);

// Appends the object's layout to the element.
void SaveObject(const TXMLClass *object, TXmlNode element, const QString &caption);

// Copies the source's published properties into the destination, paired by position; both
// should be of the same class. Pairs of different kinds are skipped.
void CopyObject(TXMLClass *destination, const TXMLClass *source);

// Reads a number with "." or the local decimal separator; unreadable text gives 0. The result
// has 32-bit precision.
float TextToFloat(const QString &text);
