object SampleForm: TSampleForm
  Left = 240
  Top = 160
  BorderStyle = bsNone
  Caption = 'Sample form'
  ClientHeight = 200
  ClientWidth = 320
  Color = $00302010
  Font.Name = 'Arial'
  Font.Height = -13
  Font.Color = clWhite
  KeyPreview = True
  Scaled = False
  ActiveControl = cbxChoice
  OnCreate = FormCreate
  OnClose = FormClose
  OnDestroy = FormDestroy
  object lblTitle: TLabel
    Left = 10
    Top = 8
    Width = 200
    Height = 22
    Caption = 'Tuning && pitch'
    Font.Height = -16
    Font.Style = [fsBold]
    Font.Color = clYellow
    Transparent = True
  end
  object imgPicture: TImage
    Left = 10
    Top = 36
    Width = 120
    Height = 80
    Hint = 'The picture'
    ShowHint = True
    Picture.Data = file 'sample.jpg'
  end
  object pnlInfo: TPanel
    Left = 140
    Top = 36
    Width = 170
    Height = 80
    BevelOuter = bvLowered
    BorderWidth = 2
    Color = clBlack
    object lblInside: TLabel
      Left = 8
      Top = 8
      Width = 150
      Height = 18
      Alignment = taCenter
      Caption = 'Inside the panel'
    end
  end
  object pbDisplay: TPaintBox
    Left = 10
    Top = 124
    Width = 120
    Height = 60
    Cursor = crHandPoint
    OnPaint = pbDisplayPaint
  end
  object cbxChoice: TComboBox
    Left = 140
    Top = 124
    Width = 170
    Height = 23
    Style = csOwnerDrawFixed
    Color = clBlack
    ItemHeight = 17
    Items.Strings = (
      'English'
      'Fran'#231'ais'
      'Deutsch')
    ItemIndex = 1
    TabOrder = 0
    OnChange = cbxChoiceChange
    OnDrawItem = cbxChoiceDrawItem
  end
end
