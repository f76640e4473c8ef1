// What the help files say about each effect beyond what the plug-in's own
// strings (names, labels, list entries, descriptions) and constants tell.
#pragma once

namespace helptext {

// One effect's extra help text. make_help picks the entry whose name equals the effect's name in
// the effect table and throws when none matches, so every effect of a collection needs an entry
// here.
struct EffectText {
  // Compared as a whole string with the effect table's name, which make_help also uses as the
  // plug-in's directory and .rc file name. With two equal names only the first entry is ever
  // found.
  const char* name;         // the plug-in
  // make_help appends controls[i] after the label and range it reads from the .rc file, once for
  // each slider i below the effect's slider count. For an effect with a list, entry 1 follows the
  // list's entries and its starting entry instead. No full stop is added after it, so each entry
  // carries its own. Entries left out of a shorter initializer are null, and at most three
  // controls fit.
  const char* controls[3];  // what each control changes, in dialog order
  const char* tips;
};

// Order does not matter here, because entries are found by name with a linear search. Each tips
// string becomes the first paragraph under the Tips heading. Tips name controls by their dialog
// labels, which come from each plug-in's strings and are not checked against this text.
inline constexpr EffectText kEffects[] = {
    {"dovrak",
     {"How large the surroundings are that each spot is compared with: low values keep only fine detail, "
      "high values pick out broad dark areas.",
      "How strongly the difference in darkness is turned into toner.", nullptr},
     "Set the foreground and background colours before starting: they are the two tones of the print. "
     "Raise Darkness when the print looks washed out."},
    {"pewlin",
     {"Where the line between the light and the inked parts falls.",
      "How much the shapes are rounded: higher values give smoother, simpler outlines.", nullptr},
     "Start from the middle of Light/Dark Balance and move it until the important shapes separate; then raise "
     "Smoothness to take away small specks."},
    {"yorrin",
     {"How strong the random speckle in the glow is.", "How far the glow spreads into the picture.",
      "How much of the darker parts is kept clear of the glow."},
     "A white background colour gives the classic soft-focus look; a coloured one tints the highlights. "
     "Set Graininess to 0 for a smooth glow."},
    {"vossin",
     {"How much grain is added.", "The kind of pattern.", "How hard the grain stands out against the picture."},
     "The pattern is random: each run gives a slightly different grain. Some kinds use the foreground and "
     "background colours, so those must differ."},
    {"mirvel",
     {"How wide the accented edges are.",
      "Whether edges turn dark (low values) or light (high values); the middle changes least.",
      "How much the picture is smoothed first: higher values ignore finer detail."},
     "Low Edge Brightness gives a drawn, inked look; high values make the edges glow."},
    {"nimbrel",
     {"How wide the contour lines are.", "How bright the lines are.",
      "How much the picture is smoothed first: higher values leave fewer, cleaner lines."},
     "Raise Smoothness on noisy photographs so that only the main contours remain."},
    {"ostrum",
     {"How much detail the relief keeps.", "The side the light comes from.",
      "How much the relief is smoothed: higher values give rounder, calmer forms."},
     "Light from the top left usually reads most naturally. Choose foreground and background colours close to "
     "each other for a subtle relief."},
    {"welmor",
     {nullptr, nullptr, nullptr},
     "Try the built-in textures at different scalings before loading a texture of your own."},
    {"orvale",
     {"The size of the brush: higher values give larger flat areas.",
      "How far around changes of brightness the texture shows."},
     "Keep Texture Coverage low for a painting on smooth board, high for a rough canvas."},
    {"kesmid",
     {"How long the strokes are.", "How deep the relief of the strokes is."},
     "The Relief and Light Position of the Texture Controls decide where the strokes catch on the sheet."},
    {"dranth",
     {"How the foreground colour is laid on.", "How the background colour is laid on."},
     "The two colours must differ. Balance the two levels so that both colours show, then set the texture."},
    {"quorn",
     {"The size of the squares.", "How deep the relief of the tiles is."},
     "Small squares with a low relief look like needlework; large squares with a high relief like tiles."},
    {"tindle",
     {"Where the line between the two colours falls.", "How coarse the fibrous grain is.",
      "How deep the embossing is."},
     "The two colours must differ. Light colours close to each other give a blind-embossed look."},
    {"lumtar",
     {"The size of the area that dark detail is measured against.", "How strongly dark detail turns into strokes.",
      "How bright the paper is."},
     "Raise Paper Brightness for a light sketch, lower it and raise Stroke Pressure for a dense drawing."},
    {"hesket",
     {"How long the hatching strokes are.", "How crisp the strokes are.",
      "How many times the picture is hatched: each step hatches the result again."},
     "Higher Strength takes longer; try it on the preview first."},
    {"zarrow",
     {"Where the change from one stroke direction to the other falls.", "How long the strokes are.",
      "How crisp the strokes are."},
     "Move Direction Balance until the strokes follow the main shapes of the picture."},
    {"fennow",
     {"How long the streaks are.", "The direction of the strokes.",
      "How far the paint is sprayed from where it belongs."},
     "The spray is random: each run differs slightly. The effect holds the whole area in memory, so very large selections need more memory."},
    {"bramil",
     {"How large the dabs are.", "How much detail the dabs keep: higher values keep more.",
      "How much the edges of the dabs are softened."},
     "Large strokes with little detail give a bold, poster-like painting."},
    {"pribel",
     {"How many levels of brightness, and so how many layers of card, there are.",
      "How much the outlines are simplified.", "How many corners of the outlines are kept."},
     "Few levels with high Edge Simplicity give a bold cut-paper look; more levels keep more of the picture."},
};

// Added as the last paragraph of every effect topic, after the tips, the colour note and the
// minimum selection size.
inline constexpr const char* kPreviewTip =
    "The small view shows the whole area; drag the frame in it to choose the part shown full size in the "
    "before and after views, and press Preview to see the effect there. Named settings can be saved, recalled "
    "and removed in the Saved Settings list.";

// The second paragraph of the Texture Controls topic, right after its title. That topic is written
// only for a collection in which at least one effect has texture controls.
inline constexpr const char* kTextureControlsSummary =
    "The Texture Controls set the texture that the effect lays over the picture. They open from the Texture "
    "Controls button of the Effect Settings dialog.";

}  // namespace helptext
