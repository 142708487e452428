/*
 * Shows the HTML built from the template contracts in the given help window.
 */
#include "documents/ui/template_tags_page.h"

#include "documents/template_contracts.h"
#include "documents/doc_texts.h"
#include "shell/ui/help_window.h"

void ShowTemplateTags(ThtmlForm& help)
{
    help.showHtml(DocTexts::TemplateTagsCaption, TemplateTagsHtml());
}
