// What the help files say about each effect beyond its names and ranges,
// which come from the plug-in's own strings and constants.
#pragma once

namespace helptext {

struct EffectText {
  const char* name;         // the plug-in
  const char* summary;      // what the effect does
  const char* controls[3];  // what each control changes, in dialog order
  const char* tips;
};

inline constexpr EffectText kEffects[] = {
    {"dovrak",
     "Turns the picture into a two-tone toner print. Wherever the image is darker than its surroundings, "
     "toner is laid down in proportion to how much darker it is; everything else stays blank. Grey images "
     "come out black on white, colour images in the foreground colour on the background colour.",
     {"How large the surroundings are that each spot is compared with: low values keep only fine detail, "
      "high values pick out broad dark areas.",
      "How strongly the difference in darkness is turned into toner.", nullptr},
     "Set the foreground and background colours before starting: they are the two tones of the print. "
     "Raise Darkness when the print looks washed out."},
    {"pewlin",
     "Reduces the picture to two tones with soft, rounded shapes, as if printed from an inked block. "
     "Grey images come out black on white, colour images in the foreground colour on the background colour.",
     {"Where the line between the dark and the light tone falls: higher values give more of the dark tone.",
      "How much the shapes are rounded: higher values give smoother, simpler outlines.", nullptr},
     "Start from the middle of Light/Dark Balance and move it until the important shapes separate; then raise "
     "Smoothness to take away small specks."},
    {"yorrin",
     "Lays a soft, speckled glow over the bright parts of the picture, as if seen through a diffusing filter. "
     "Colour images glow toward the background colour, grey images toward white.",
     {"How strong the random speckle in the glow is.", "How far the glow spreads into the picture.",
      "How much of the darker parts is kept clear of the glow."},
     "A white background colour gives the classic soft-focus look; a coloured one tints the highlights. "
     "Set Graininess to 0 for a smooth glow."},
    {"vossin",
     "Lays one of ten kinds of random pattern over the picture, like the grain of film: speckle, soft speckle, "
     "scattered dots, clumps, stippling, streaks and more.",
     {"How much grain is added.", "The kind of pattern.", "How hard the grain stands out against the picture."},
     "The pattern is random: each run gives a slightly different grain. Some kinds use the foreground and "
     "background colours, so those must differ."},
    {"mirvel",
     "Accents the contours of the picture: after smoothing it, the local contrast around every pixel is added "
     "to the brightness or taken from it, so that edges turn light or dark. Colours keep their hue.",
     {"How wide the accented edges are.",
      "Whether edges turn dark (low values) or light (high values); the middle changes least.",
      "How much the picture is smoothed first: higher values ignore finer detail."},
     "Low Edge Brightness gives a drawn, inked look; high values make the edges glow."},
    {"nimbrel",
     "Turns the picture into bright contour lines on black. Every colour channel is treated on its own, so "
     "the lines keep the colours of the picture.",
     {"How wide the contour lines are.", "How bright the lines are.",
      "How much the picture is smoothed first: higher values leave fewer, cleaner lines."},
     "Raise Smoothness on noisy photographs so that only the main contours remain."},
    {"ostrum",
     "Renders the picture as a low relief lit from one side, in the foreground colour (shadows) and the "
     "background colour (light). Grey images become grey reliefs.",
     {"How much detail the relief keeps.", "The side the light comes from.",
      "How much the relief is smoothed: higher values give rounder, calmer forms."},
     "Light from the top left usually reads most naturally. Choose foreground and background colours close to "
     "each other for a subtle relief."},
    {"welmor",
     "Embosses the chosen texture into the picture, lit from the chosen side. The effect has no controls of "
     "its own: everything is set in the Texture Controls.",
     {nullptr, nullptr, nullptr},
     "Try the built-in textures at different scalings before loading a texture of your own."},
    {"orvale",
     "Paints the picture in broad, flat areas of colour and lets the texture show through where the painted "
     "brightness changes.",
     {"The size of the brush: higher values give larger flat areas.",
      "How much of the picture the texture shows through in."},
     "Keep Texture Coverage low for a painting on smooth board, high for a rough canvas."},
    {"kesmid",
     "Smears the picture into diagonal strokes with a relief of their own, and lays them on the picture only "
     "where the texture faces the light, as chalk catches on the raised parts of a rough sheet.",
     {"How long the strokes are.", "How much detail the strokes keep."},
     "A strong Relief in the Texture Controls makes the strokes break up more on the sheet."},
    {"dranth",
     "Redraws the picture in the foreground and background colours as a crayon drawing on a textured sheet: "
     "dark areas take the foreground colour, light areas the background colour, middle tones a mid grey.",
     {"How much of the picture is drawn in the foreground colour.",
      "How much of the picture is drawn in the background colour."},
     "The two colours must differ. Balance the two levels so that both colours show."},
    {"quorn",
     "Breaks the picture into a grid of small square tiles, each in one colour of the picture, separated by "
     "dark joints and embossed so that it looks tiled or stitched.",
     {"The size of the squares.", "How deep the relief of the tiles is."},
     "Small squares with a low relief look like needlework; large squares with a high relief like tiles."},
    {"tindle",
     "Turns the picture into a two-tone sheet: dark parts take the foreground colour, the rest the background "
     "colour, and the whole is embossed with a fibrous grain, so that the dark shapes look pressed into paper.",
     {"Where the line between the two colours falls.", "How coarse the fibrous grain is.",
      "How deep the embossing is."},
     "The two colours must differ. Light colours close to each other give a blind-embossed look."},
    {"lumtar",
     "Redraws the picture as slanted hand-drawn strokes on plain paper. Where strokes are strong the colour "
     "of the picture shows, elsewhere the paper.",
     {"How wide the strokes are.", "How strongly the strokes are drawn.",
      "How bright the paper is."},
     "Raise Paper Brightness for a light sketch, lower it and raise Stroke Pressure for a dense drawing."},
    {"hesket",
     "Redraws the picture with crossing diagonal hatching while keeping its colours.",
     {"How long the hatching strokes are.", "How crisp the strokes are.",
      "How many times the picture is hatched: each step hatches the result again."},
     "Higher Strength takes longer; try it on the preview first."},
    {"zarrow",
     "Repaints the picture with diagonal strokes whose direction follows the brightness: light areas are "
     "stroked one way, dark areas the other, with a soft change between them.",
     {"Where the change from one stroke direction to the other falls.", "How long the strokes are.",
      "How crisp the strokes are."},
     "Move Direction Balance until the strokes follow the main shapes of the picture."},
    {"fennow",
     "Repaints the picture with sprayed, streaky strokes in one of four directions.",
     {"How long the streaks are.", "The direction of the strokes.",
      "How far the paint is sprayed from where it belongs."},
     "The spray is random: each run differs slightly. A Stroke Length of 0 gives a pure spray."},
    {"bramil",
     "Paints the picture in broad, flat dabs of colour, as if laid on with a knife.",
     {"How large the dabs are.", "How much detail the dabs keep: higher values keep more.",
      "How much the edges of the dabs are softened."},
     "Large strokes with little detail give a bold, poster-like painting."},
    {"pribel",
     "Makes the picture look as if assembled from flat pieces of cut card: the brightness is reduced to a few "
     "levels, the outline of each piece is simplified, and colour pictures give each piece its mean colour.",
     {"How many levels of brightness, and so how many layers of card, there are.",
      "How much the outlines are simplified.", "How closely the simplified outlines follow the picture."},
     "Few levels with high Edge Simplicity give a bold cut-paper look; more levels keep more of the picture."},
};

inline constexpr const char* kPreviewTip =
    "The small view shows the whole area; drag the frame in it to choose the part shown full size in the "
    "before and after views, and press Preview to see the effect there. Named settings can be saved, recalled "
    "and removed in the Saved Settings list.";

inline constexpr const char* kTextureControlsSummary =
    "The Texture Controls set the texture that the effect lays over the picture. They open from the Texture "
    "Controls button of the Effect Settings dialog.";

}  // namespace helptext
