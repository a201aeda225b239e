// Placeholders for the chart layout and paging handlers, replaced by their real definitions.
#include "viewer/Main.h"

void TMainForm::onCHChanged(TObject*) {}

void TMainForm::getPageDataNum(int* pageSamples, int* unitSamples)
{
    if (pageSamples) *pageSamples = 0;
    if (unitSamples) *unitSamples = 0;
}
