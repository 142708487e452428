#pragma once

class ThtmlForm;

// Shows the local "Теги шаблонов" page (the tags of every template) in the help window.
void ShowTemplateTags(ThtmlForm& help);
