#include "devicelink/ApplicationImageFile.h"

#include "devicelink/ApplicationImage.h"
#include "storage/KorvexFileConverter.h"

// A failed load leaves the previous image's header in the converter, and that header may even
// match the empty body the failed load leaves: the load's own result is what counts.
TImageFileCheck CheckApplicationImageFile(TKorvexFileConverter &converter, const QString &fileName)
{
    if (!converter.LoadFromFile(fileName) || !converter.Decode())
        return {QStringLiteral("%1 is not a valid application image: %2").arg(fileName, converter.ErrorString())};
    const TImageCheck check = CheckApplicationImage(converter.Header.View(), converter.Body.View());
    if (!check.IsValid())
        return {QStringLiteral("%1 is not a valid application image: %2")
                    .arg(fileName, DescribeImageProblem(check.Problem))};
    return {{}, check.Offset};
}
