#pragma once
// The run's targets as JUnit XML, the format test stations and CI servers read: one test suite
// for the run, one test case per target. A target that failed at a step is a <failure> (type:
// the step, message: the cause); one that was interrupted or not tried at all is an <error>,
// since no module may pass unflashed as skipped. The document keeps to the Apache Ant JUnit
// schema, the strictest of those in use, so every reader takes it.

#include "production/RunPlan.h"
#include "production/RunRecord.h"
#include "production/TargetOutcome.h"

#include <QByteArray>
#include <QList>

QByteArray JUnitXml(const TRunPlan &plan, const TRunRecord &run, const QList<TTargetOutcome> &outcomes);
